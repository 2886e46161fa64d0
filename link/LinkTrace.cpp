/*
 * Holds two in-memory rings and turns them into text. TLinkTrace keeps a fixed number of (kind,
 * byte) entries and overwrites the oldest once full. TLinkLog keeps variable-length records in a
 * byte ring, each a header with kind, subkind, time, data and length stored little-endian at
 * offsets 0, 1, 2, 6 and 10, followed by its bytes; room for a new record is made by dropping
 * whole records from the oldest end. Text output wraps items before the last column, and
 * WriteLinkFile writes such text to a file, reporting failures as negated error codes.
 */
#include "link/LinkTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/LinkErrors.h"
#include "link/LinkUtils.h"
#include "platform/comm/Comm.h"
#include "platform/rtl/Files.h"

namespace {

constexpr size_t kLastColumn = 79;  // items never reach it

// Appends an item, breaking the line first when it would reach the last
// column; a continuation line starts with `indent` blanks.
void AppendItem(std::string& out, size_t& column, const std::string& item, size_t indent) {
  // The break happens only when the line already holds more than the indent, so an item too long
  // for any line is still written once instead of forcing empty lines. With column 76 and item
  // "[0D]", 76+4 = 80 ≥ 79 and the line breaks.
  if (column + item.size() >= kLastColumn && column > indent) {
    out += "\n";
    out.append(indent, ' ');
    column = indent;
  }
  out += item;
  column += item.size();
}

// Little-endian, whatever the host byte order, matching WriteU32 below.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::string LinkFilePath(const std::string& name) {
  // An absolute path is kept as given; otherwise only the part after the last \, / or : is used,
  // so "C:\logs\a.log" becomes "a.log" in the data folder.
  if (!name.empty() && name[0] == '/') return name;
  size_t cut = name.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (base.empty()) base = "LINK.LOG";
  std::string folder = UserDataFolder() + "/kalder";
  ForceDirectories(folder);
  return folder + "/" + base;
}

std::string TraceByteText(uint8_t b, bool hex, bool allHex) {
  char buf[8];
  if (allHex) {
    std::snprintf(buf, sizeof buf, "[%02X]", b);
    return buf;
  }
  // With hex on a blank is written as [20] so that it can be told apart
  // from the spacing of the file.
  uint8_t lowest = hex ? 33 : 32;
  // Printable bytes are written as characters; others go in brackets, as decimal without hex
  // ("[13]") or as two hex digits with it ("[0D]").
  if (b >= lowest && b <= 126) return std::string(1, char(b));
  std::snprintf(buf, sizeof buf, hex ? "[%02X]" : "[%u]", b);
  return buf;
}

// ---- Trace ----

int TLinkTrace::Init(uint32_t entries) {
  if (entries > MaxEntries) return ecBadArgument;
  // The buffer is reallocated only when the size changes; old contents stay but become unreadable
  // once the position and wrap flag are reset.
  if (entries_.size() != entries) entries_.assign(entries, Entry{0, 0});
  next_ = 0;
  wrapped_ = false;
  return ecOK;
}

void TLinkTrace::Add(char kind, uint8_t byte) {
  if (entries_.empty()) return;
  entries_[next_] = {kind, byte};
  // After the last slot the position returns to 0 and the ring counts as full from then on.
  if (++next_ == entries_.size()) {
    next_ = 0;
    wrapped_ = true;
  }
}

void TLinkTrace::Clear() {
  next_ = 0;
  wrapped_ = false;
}

void TLinkTrace::Discard() {
  entries_.clear();
  entries_.shrink_to_fit();
  Clear();
}

std::vector<TLinkTrace::Entry> TLinkTrace::Entries() const {
  std::vector<Entry> out;
  // Oldest first: once wrapped, the entries from the write position to the end come before those
  // at the start.
  if (wrapped_) out.insert(out.end(), entries_.begin() + next_, entries_.end());
  out.insert(out.end(), entries_.begin(), entries_.begin() + next_);
  return out;
}

std::string TLinkTrace::Text(bool hex, bool allHex) const {
  std::string out;
  size_t column = 0;
  char kind = 0;
  bool first = true;
  for (const Entry& e : Entries()) {
    // A new heading starts whenever the kind changes, with a blank line between groups.
    if (first || e.Kind != kind) {
      if (!first) out += "\n\n";
      kind = e.Kind;
      std::string header = kind == 'T' ? "Transmit: " : kind == 'R' ? "Receive: " : std::string("Special-") + kind + ": ";
      out += header;
      column = header.size();
      first = false;
    }
    // Indent 0: continuation lines of a group start at the left margin.
    AppendItem(out, column, TraceByteText(e.Byte, hex, allHex), 0);
  }
  if (!out.empty()) out += "\n";
  return out;
}

// ---- Dispatch log ----

void TLinkLog::Init(uint32_t size) {
  if (ring_.size() != size) ring_.assign(size, 0);
  Clear();
}

void TLinkLog::Clear() { head_ = tail_ = used_ = 0; }

void TLinkLog::Discard() {
  ring_.clear();
  ring_.shrink_to_fit();
  Clear();
}

void TLinkLog::Put(const void* data, uint32_t length) {
  auto p = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < length; ++i) {
    ring_[head_] = p[i];
    head_ = (head_ + 1) % uint32_t(ring_.size());
  }
  // The caller has already made room, so used_ stays within the ring size.
  used_ += length;
}

void TLinkLog::Get(uint32_t at, void* data, uint32_t length) const {
  auto p = static_cast<uint8_t*>(data);
  for (uint32_t i = 0; i < length; ++i) p[i] = ring_[(at + i) % ring_.size()];
}

void TLinkLog::Add(uint8_t kind, uint8_t subKind, uint32_t time, uint32_t data, const void* bytes,
                   uint32_t length) {
  uint64_t need = uint64_t(HeaderSize) + length;
  // A record needing as much as the whole ring or more is not stored at all.
  if (ring_.empty() || need >= ring_.size()) return;
  // Drops the oldest records whole, using the length read from each header, until the new record
  // fits.
  while (ring_.size() - used_ < need) {
    uint8_t header[HeaderSize];
    Get(tail_, header, HeaderSize);
    uint32_t size = HeaderSize + ReadU32(header + 10);
    tail_ = (tail_ + size) % uint32_t(ring_.size());
    used_ -= size;
  }
  uint8_t header[HeaderSize];
  header[0] = kind;
  header[1] = subKind;
  WriteU32(header + 2, time);
  WriteU32(header + 6, data);
  WriteU32(header + 10, length);
  Put(header, HeaderSize);
  if (length) Put(bytes, length);
}

std::vector<TLinkLog::Entry> TLinkLog::Entries() const {
  std::vector<Entry> out;
  uint32_t at = tail_, left = used_;
  // Walks from the oldest record over exactly the used bytes, following each header's length to
  // reach the next.
  while (left >= HeaderSize) {
    uint8_t header[HeaderSize];
    Get(at, header, HeaderSize);
    Entry e;
    e.Kind = header[0];
    e.SubKind = header[1];
    e.Time = ReadU32(header + 2);
    e.Data = ReadU32(header + 6);
    uint32_t length = ReadU32(header + 10);
    e.Bytes.resize(length);
    if (length) Get((at + HeaderSize) % uint32_t(ring_.size()), e.Bytes.data(), length);
    out.push_back(std::move(e));
    at = (at + HeaderSize + length) % uint32_t(ring_.size());
    left -= HeaderSize + length;
  }
  return out;
}

std::string TLinkLog::Line(const Entry& e, bool hex, bool allHex) {
  // Milliseconds since opening as seconds with three decimals.
  char ms[16];
  std::snprintf(ms, sizeof ms, "%07u", e.Time);
  std::string time = ms;
  // Time 1234 becomes "0001234" and then "0001.234", i.e. 1.234 seconds.
  time.insert(time.size() - 3, ".");
  // Subkind 0 shows as an empty column.
  std::string sub = e.SubKind ? ErrorMsg(lkSubKindBase + e.SubKind) : std::string();
  char head[96];
  std::snprintf(head, sizeof head, "%8s  %-8s  %-12s  %08x  ", time.c_str(),
                ErrorMsg(lkKindBase + e.Kind).c_str(), sub.c_str(), e.Data);
  std::string out = head;
  // Wrapped items line up under the first byte, past the fixed-width heading columns.
  size_t indent = out.size(), column = indent;
  if (e.Kind == dtTrigger && e.SubKind == dstStatus) {
    static const char* kinds[] = {"(Not active)", "(Modem status)", "(Line status)", "(Output buffer free)",
                                  "(Output buffer used)", "(Output sent)"};
    // The low three bits choose the description; values 6 and 7 add an empty item.
    unsigned k = e.Data & 7;
    AppendItem(out, column, k < 6 ? kinds[k] : "", indent);
  } else if (e.SubKind == dstModemStatus) {
    // Each set bit of the low byte adds the name of that modem status bit.
    for (int bit = 0; bit < 8; ++bit)
      if (e.Data & (1u << bit)) AppendItem(out, column, ErrorMsg(lkModemBitBase + bit), indent);
  }
  for (unsigned char b : e.Bytes) AppendItem(out, column, TraceByteText(b, hex, allHex), indent);
  return out;
}

std::string TLinkLog::Text(bool hex, bool allHex) const {
  std::string out;
  for (const Entry& e : Entries()) out += Line(e, hex, allHex) + "\n";
  return out;
}

std::string TLinkLog::Header(const std::string& device, const std::string& dateTime) {
  std::string out = "LINK v1.00\n";
#ifdef __VERSION__
  out += "Compiler : GNU C++ " __VERSION__ "\n";
#else
  out += "Compiler : C++\n";
#endif
  out += "Operating System : " + PlatformName() + "\n";
  out += "Device: " + device + "\n";
  out += "Date/time: " + dateTime + "\n";
  out += ErrorMsg(lkColumns1) + "\n";
  out += ErrorMsg(lkColumns2) + "\n";
  return out;
}

int WriteLinkFile(const std::string& path, const std::string& text, bool append) {
  // Append mode adds to an existing file; otherwise the file is truncated before writing.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  // Errors come back as the negative of the mapped error code; 0 means success.
  if (fd < 0) return -int(WinErrorFromErrno(errno));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried, and short writes continue from where they stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return -int(WinErrorFromErrno(e));
    }
    done += size_t(n);
  }
  // The result of close is reported too, since a write error can first appear there.
  return ::close(fd) == 0 ? 0 : -int(WinErrorFromErrno(errno));
}
