#pragma once
// The two histories an open port can keep: a trace of the bytes sent and
// taken by the program, and a dispatch log of what the dispatcher did (reads,
// writes, notifications, handler changes) with times. Both live in memory and
// are written to text files on request and when the port closes. Formatting
// is kept apart from files so the layouts are checked from tables.
#include <cstdint>
#include <string>
#include <vector>

// Which of the two a port operation is about: they are switched, sized,
// named and written the same way.
enum class THistoryChannel : uint8_t { Trace, Log };

// Where a trace or log named as on Windows goes: an absolute Linux path stays;
// any other name ("LINK.LOG", "c:\Link.log") keeps only its last component
// and lands in the user's data folder, $XDG_DATA_HOME/kalder/.
std::string LinkFilePath(const std::string& name);

// One byte as the trace and the log write it: itself when printable, else
// "[decimal]" or "[hex]".
std::string TraceByteText(uint8_t byte, bool hex, bool allHex);

class TLinkTrace {
public:
  static constexpr uint32_t MaxEntries = 4'000'000;
  struct Entry {
    char Kind;  // 'T' sent, 'R' taken by the program, other: special
    uint8_t Byte;
  };

  // Allocates `entries` (or empties the buffer when there is one); -1002
  // above MaxEntries. Does not switch it on.
  int Init(uint32_t entries);
  void Add(char kind, uint8_t byte);
  void Clear();    // empties; keeps the buffer
  void Discard();  // frees the buffer
  bool Allocated() const { return !entries_.empty(); }
  uint32_t Count() const { return wrapped_ ? uint32_t(entries_.size()) : next_; }
  // Oldest first.
  std::vector<Entry> Entries() const;
  // The trace file's text; "" when empty.
  std::string Text(bool hex, bool allHex) const;

private:
  std::vector<Entry> entries_;
  uint32_t next_ = 0;
  bool wrapped_ = false;
};

// Kinds and sub-kinds of dispatch log entries (their names are the link's
// messages 15001 + kind and 15100 + sub-kind).
enum TDispatchType : uint8_t {
  dtNone = 0, dtDispatch = 1, dtTrigger = 2, dtError = 3, dtThread = 4, dtTriggerAlloc = 5,
  dtTriggerDispose = 6, dtTriggerHandlerAlloc = 7, dtTriggerHandlerDispose = 8, dtTriggerDataChange = 9
};
enum TDispatchSubType : uint8_t {
  dstNone = 0, dstReadCom = 1, dstWriteCom = 2, dstLineStatus = 3, dstModemStatus = 4, dstAvail = 5,
  dstTimer = 6, dstData = 7, dstStatus = 8, dstThreadStart = 9, dstThreadExit = 10, dstThreadSleep = 11,
  dstThreadWake = 12, dstDataTrigger = 13, dstTimerTrigger = 14, dstStatusTrigger = 15,
  dstAvailTrigger = 16, dstWndHandler = 17, dstProcHandler = 18, dstEventHandler = 19
};

class TLinkLog {
public:
  static constexpr uint32_t MaxSize = 16'000'000;
  static constexpr uint32_t HeaderSize = 14;  // kind, sub-kind, time, data, length
  struct Entry {
    uint8_t Kind = 0;
    uint8_t SubKind = 0;
    uint32_t Time = 0;  // ms since the port opened
    uint32_t Data = 0;
    std::string Bytes;
  };

  // Allocates `size` bytes (or empties the log when there is one).
  void Init(uint32_t size);
  // Drops the oldest entries until the new one fits; an entry not smaller
  // than the whole buffer is dropped itself.
  void Add(uint8_t kind, uint8_t subKind, uint32_t time, uint32_t data, const void* bytes = nullptr,
           uint32_t length = 0);
  void Clear();
  void Discard();
  bool Allocated() const { return !ring_.empty(); }
  std::vector<Entry> Entries() const;  // oldest first
  // The lines of the entries (no file header).
  std::string Text(bool hex, bool allHex) const;
  // The file header: name and version, compiler, system, device, date/time
  // ("dd/mm/yy, hh:mm:ss"), the two column lines.
  static std::string Header(const std::string& device, const std::string& dateTime);
  static std::string Line(const Entry& e, bool hex, bool allHex);

private:
  void Put(const void* data, uint32_t length);
  void Get(uint32_t at, void* data, uint32_t length) const;

  std::vector<uint8_t> ring_;
  uint32_t head_ = 0;  // next byte written
  uint32_t tail_ = 0;  // oldest entry
  uint32_t used_ = 0;
};

// Writes text to the file (a new one, or appended to when `append` and it
// exists): 0, or minus the system's error number.
int WriteLinkFile(const std::string& path, const std::string& text, bool append);
