#pragma once
// The class library's string list: lines of UTF-8 text, each with an object
// slot, optionally kept sorted, with "name=value" access and conversion to and
// from text, comma text and files.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

class EStringListError : public Exception {
public:
  using Exception::Exception;
};

// What Add does in a sorted list with a string already there.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
  using const_iterator = std::vector<std::string>::const_iterator;

  TStringList() = default;

  int Count() const { return int(strings_.size()); }

  // Index of the new string. In a sorted list the string goes to its place;
  // a string already there is refused as Duplicates says (dupIgnore gives the
  // index of the one there, dupError raises EStringListError).
  int Add(const std::string& s);
  int AddObject(const std::string& s, void* object);
  void AddStrings(const TStringList& other);
  // Insert and Put raise EStringListError on a sorted list: the place of a
  // string there is not the caller's to choose.
  void Insert(int index, const std::string& s);
  void InsertObject(int index, const std::string& s, void* object);
  void Delete(int index);
  void Clear();

  // Indexes out of range raise EStringListError.
  const std::string& operator[](int index) const { return Strings(index); }
  const std::string& Strings(int index) const;
  void Put(int index, const std::string& s);
  void* Objects(int index) const;
  void PutObject(int index, void* object);

  // Index of s, or -1; ignores case unless CaseSensitive.
  int IndexOf(std::string_view s) const;
  int IndexOfObject(const void* object) const;

  bool Sorted() const { return sorted_; }
  // Sorts the list when turned on.
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  // A sorted list is sorted again under the new rule.
  void SetCaseSensitive(bool caseSensitive);
  // Stable: equal strings keep their order.
  void Sort();
  // Binary search of a sorted list: true when found, with `index` the first
  // match; else false with `index` where s would go. An unsorted list is
  // searched from the start (index = Count() when not found).
  bool Find(std::string_view s, int& index) const;

  // "name=value" lines. The name is the text before the first "="; a line
  // without "=" has neither name nor value.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  // Index of the line whose name is `name` without regard to case, or -1.
  int IndexOfName(std::string_view name) const;
  // Value of the first line named `name`, or "" when there is none.
  std::string Values(std::string_view name) const;
  // Replaces the value of the line named `name`, or adds a line; an empty
  // value deletes the line.
  void SetValue(std::string_view name, std::string_view value);

  // Each line followed by "\n". Setting cuts at CR LF, LF or CR; a line
  // break at the very end does not start another line.
  std::string Text() const;
  void SetText(std::string_view text);
  // Items separated by commas; an item with blanks, commas, quotes or control
  // characters (or the one empty item of a list of one) is put in "..." with
  // its quotes doubled. Setting also separates at blanks outside quotes.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // Reads UTF-8 or Windows-1252 (see DecodeText); raises EFileError when the
  // file is missing or cannot be read.
  void LoadFromFile(const std::string& fileName);
  // Writes Text() in UTF-8, whole or not at all; raises EFileError.
  void SaveToFile(const std::string& fileName) const;

  const_iterator begin() const { return strings_.begin(); }
  const_iterator end() const { return strings_.end(); }

private:
  int Compare(std::string_view a, std::string_view b) const;
  void CheckIndex(int index, int count) const;
  void InsertItem(int index, const std::string& s, void* object);

  std::vector<std::string> strings_;
  std::vector<void*> objects_;  // parallel to strings_
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = dupIgnore;
};
