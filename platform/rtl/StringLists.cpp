/*
 * Implements TStringList as two parallel vectors, one of strings and one of object pointers, that
 * every insertion, deletion and sort changes together at the same index. Ordering and lookups go
 * through one Compare, which ignores case unless CaseSensitive is set. Find's binary search on a
 * sorted list relies on that order, so changing the rule sorts again, and Insert and Put refuse to
 * place strings by hand. The name=value, Text and CommaText members read into the list through
 * Add, so a sorted list keeps its order and its Duplicates rule while loading.
 */
#include "StringLists.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

// Compared as unsigned, so UTF-8 bytes from 0x80 up are never blanks, and accented items are not
// quoted by CommaText for that reason alone.
bool IsBlankOrControl(char c) { return (unsigned char)c <= ' '; }

}  // namespace

int TStringList::Compare(std::string_view a, std::string_view b) const {
  if (!caseSensitive_) return CompareText(a, b);
  // Narrowed to -1, 0 or 1, the same range CompareText gives in the other branch.
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// count is exclusive. InsertObject passes Count() + 1 so that index Count() appends at the end.
void TStringList::CheckIndex(int index, int count) const {
  if (index < 0 || index >= count)
    throw EStringListError(RuntimeText(rtListIndex, std::to_string(index)));
}

void TStringList::InsertItem(int index, const std::string& s, void* object) {
  strings_.insert(strings_.begin() + index, s);
  objects_.insert(objects_.begin() + index, object);
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* object) {
  // An unsorted list appends. In a sorted list Find overwrites this with the first match or with
  // the insertion point.
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      if (duplicates_ == dupIgnore) return index;
      if (duplicates_ == dupError) throw EStringListError(RuntimeText(rtListDuplicates));
      // After the equal ones, so that equal strings stay in the order added.
      while (index < Count() && Compare(strings_[size_t(index)], s) == 0) ++index;
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::AddStrings(const TStringList& other) {
  // Each item goes through this list's AddObject, so this list's Sorted and Duplicates rules apply
  // rather than other's. The same object pointers are stored.
  for (int i = 0; i < other.Count(); ++i) AddObject(other.strings_[size_t(i)], other.objects_[size_t(i)]);
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, void* object) {
  if (sorted_) throw EStringListError(RuntimeText(rtListSorted));
  CheckIndex(index, Count() + 1);
  InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  strings_.erase(strings_.begin() + index);
  objects_.erase(objects_.begin() + index);
}

void TStringList::Clear() {
  strings_.clear();
  objects_.clear();
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return strings_[size_t(index)];
}

void TStringList::Put(int index, const std::string& s) {
  if (sorted_) throw EStringListError(RuntimeText(rtListSorted));
  CheckIndex(index, Count());
  strings_[size_t(index)] = s;
}

void* TStringList::Objects(int index) const {
  CheckIndex(index, Count());
  return objects_[size_t(index)];
}

void TStringList::PutObject(int index, void* object) {
  CheckIndex(index, Count());
  objects_[size_t(index)] = object;
}

int TStringList::IndexOf(std::string_view s) const {
  int index;
  if (sorted_) return Find(s, index) ? index : -1;
  for (int i = 0; i < Count(); ++i)
    if (Compare(strings_[size_t(i)], s) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const void* object) const {
  auto it = std::find(objects_.begin(), objects_.end(), object);
  return it == objects_.end() ? -1 : int(it - objects_.begin());
}

void TStringList::SetSorted(bool sorted) {
  // Only the change from unsorted to sorted sorts. Turning it off keeps the present order.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  bool changed = caseSensitive != caseSensitive_;
  caseSensitive_ = caseSensitive;
  // Find's binary search needs the order made by the current Compare, so a sorted list must be
  // sorted again under the new rule.
  if (changed && sorted_) Sort();
}

void TStringList::Sort() {
  // Sorts positions rather than strings, so one permutation can be applied to strings_ and
  // objects_ and each object stays with its string.
  std::vector<size_t> order(strings_.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return Compare(strings_[a], strings_[b]) < 0; });
  std::vector<std::string> strings;
  std::vector<void*> objects;
  strings.reserve(order.size());
  objects.reserve(order.size());
  for (size_t i : order) {
    // Moving out of strings_ is harmless because strings_ is replaced whole just after.
    strings.push_back(std::move(strings_[i]));
    objects.push_back(objects_[i]);
  }
  strings_ = std::move(strings);
  objects_ = std::move(objects);
}

bool TStringList::Find(std::string_view s, int& index) const {
  if (!sorted_) {
    // This linear search leaves index at Count() when nothing matches.
    for (index = 0; index < Count(); ++index)
      if (Compare(strings_[size_t(index)], s) == 0) return true;
    return false;
  }
  // lower_bound gives the first item not less than s. With duplicates, index is the first equal
  // one; when s is absent, it is where AddObject inserts.
  auto it = std::lower_bound(strings_.begin(), strings_.end(), s,
                             [&](const std::string& item, std::string_view v) { return Compare(item, v) < 0; });
  index = int(it - strings_.begin());
  return it != strings_.end() && Compare(*it, s) == 0;
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  size_t eq = s.find('=');
  // Example: "a=b=c" gives name "a" and, from ValueFromIndex, value "b=c". The line "=x" has an
  // empty name.
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  // A linear scan even in a sorted list, since the order is by whole line. It always ignores case,
  // whatever CaseSensitive says.
  for (int i = 0; i < Count(); ++i) {
    std::string_view s = strings_[size_t(i)];
    size_t eq = s.find('=');
    if (eq != std::string_view::npos && SameText(s.substr(0, eq), name)) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  // An empty value deletes the line, or does nothing when no line has that name.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    // The new value may move the line.
    void* object = objects_[size_t(i)];
    Delete(i);
    AddObject(line, object);
  } else {
    // An unsorted list replaces the line in place, so its position and its object stay.
    strings_[size_t(i)] = line;
  }
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& s : strings_) {
    text += s;
    // Every line gets "\n", the last one too, and an empty list gives "". Text followed by SetText
    // therefore gives the same lines back.
    text += '\n';
  }
  return text;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  size_t p = 0;
  // The loop stops once p reaches the end, so a final break adds no empty line. "a\r\nb\n" gives a
  // and b, while "a\n\nb" keeps the empty middle line.
  while (p < text.size()) {
    size_t q = text.find_first_of("\r\n", p);
    if (q == std::string_view::npos) {
      Add(std::string(text.substr(p)));
      break;
    }
    Add(std::string(text.substr(p, q - p)));
    // CR LF counts as one break, and a lone CR or LF as one.
    p = q + (text[q] == '\r' && q + 1 < text.size() && text[q + 1] == '\n' ? 2 : 1);
  }
}

std::string TStringList::CommaText() const {
  // Without the quotes the single empty item would come out as "", which reads back as an empty
  // list.
  if (Count() == 1 && strings_[0].empty()) return "\"\"";
  std::string text;
  for (size_t i = 0; i < strings_.size(); ++i) {
    const std::string& s = strings_[i];
    if (i > 0) text += ',';
    bool quote = std::any_of(s.begin(), s.end(), [](char c) { return IsBlankOrControl(c) || c == ',' || c == '"'; });
    if (!quote) {
      text += s;
      continue;
    }
    text += '"';
    for (char c : s) {
      // A quote is written twice inside the quotes: a"b becomes "a""b".
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

void TStringList::SetCommaText(std::string_view text) {
  Clear();
  size_t p = 0;
  auto skipBlanks = [&] {
    while (p < text.size() && IsBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    std::string item;
    // A quoted item runs to its closing quote, with "" standing for one quote. An unclosed quote
    // takes the rest of the text.
    if (text[p] == '"') {
      ++p;
      while (p < text.size()) {
        if (text[p] == '"') {
          if (p + 1 < text.size() && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      // An unquoted item ends at a blank or a comma, so: a b,"c d" gives a, b and c d.
      size_t start = p;
      while (p < text.size() && !IsBlankOrControl(text[p]) && text[p] != ',') ++p;
      item.assign(text.substr(start, p - start));
    }
    Add(item);
    skipBlanks();
    // Example: "a,,b". After the first comma the loop meets the second at once and reads an empty
    // unquoted item, so the list is a, an empty item, then b.
    if (p < text.size() && text[p] == ',') {
      ++p;
      // "a," ends with an empty item.
      if (p == text.size()) Add(std::string());
      skipBlanks();
    }
  }
}

void TStringList::LoadFromFile(const std::string& fileName) {
  // Checked first, so an empty name never reaches the file layer.
  if (fileName.empty()) throw EFileError(RuntimeText(rtNoFileName));
  std::string reason;
  std::optional<std::string> bytes = ReadFileBytes(fileName, &reason);
  if (!bytes) {
    // A failed read of a path that is neither a file nor a directory is reported as not found.
    // Anything else, a directory included, is reported as unreadable with the system's reason.
    if (!FileExists(fileName) && !DirectoryExists(fileName))
      throw EFileError(RuntimeText(rtFileNotFound, fileName), reason);
    throw EFileError(RuntimeText(rtFileUnreadable, {fileName, reason}), reason);
  }
  // SetText clears the list first, so the file replaces the contents, and a sorted list orders the
  // lines as they are added.
  SetText(DecodeText(*bytes).Text);
}

void TStringList::SaveToFile(const std::string& fileName) const { WriteFileAtomic(fileName, Text()); }
