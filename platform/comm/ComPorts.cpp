/*
 * Maps COM numbers to Linux serial device names. ScanSerialDevices lists the tty entries of three
 * kinds, drops UART slots with no hardware, sorts them by kind and then by numeric index, and
 * attaches the first by-id link that points at each one. TComPortTable::Build keeps the remembered
 * numbers and gives the lowest free numbers to the devices they don't already name. A process-wide
 * table behind a mutex is built from a scan on the first lookup, unless SetComPortTable set one
 * before. ComPortDevice and ComPortNumbers also read KALDER_COMn environment variables.
 */
#include "platform/comm/ComPorts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

// The process environment, walked by ComPortNumbers to find KALDER_COMn variables.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// ttyS entries exist for every UART slot the driver reserved; only those
// whose "type" is not 0 (PORT_UNKNOWN) have hardware behind them.
bool UartPresent(const fs::path& entry) {
  // A missing or unreadable type file counts as no hardware.
  std::ifstream f(entry / "type");
  int type = 0;
  return f && (f >> type) && type != 0;
}

// Returns 0, 1 or 2 for ttyS, ttyUSB or ttyACM followed by at least one digit and nothing else,
// and -1 otherwise. So "ttyS" alone and "ttySAC0" give -1.
int KindRank(const std::string& kernel) {
  static const char* kinds[] = {"ttyS", "ttyUSB", "ttyACM"};
  for (int i = 0; i < 3; ++i) {
    std::string k = kinds[i];
    if (kernel.size() > k.size() && kernel.compare(0, k.size(), k) == 0 &&
        std::all_of(kernel.begin() + long(k.size()), kernel.end(), [](char c) { return std::isdigit((unsigned char)c); }))
      return i;
  }
  return -1;
}

// The number from the first digit on, so "ttyUSB12" gives 12 and a name with no digit gives 0.
int KernelIndex(const std::string& kernel) {
  size_t i = kernel.find_first_of("0123456789");
  return i == std::string::npos ? 0 : std::atoi(kernel.c_str() + i);
}

// set tells whether the table has been built or given; it stays true from then on.
struct Global {
  std::mutex mutex;
  bool set = false;
  TComPortTable table;
};
Global& G() {
  static Global g;
  return g;
}

// The caller must hold g.mutex. The first call scans with nothing remembered.
const TComPortTable& TableLocked(Global& g) {
  if (!g.set) {
    g.table.Build(ScanSerialDevices(), {});
    g.set = true;
  }
  return g.table;
}

}  // namespace

std::vector<TSerialDevice> ScanSerialDevices(const std::string& sysClassTty, const std::string& devDir) {
  std::vector<TSerialDevice> found;
  std::error_code ec;
  // With an error_code, a missing directory ends the loop at once instead of throwing.
  for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
    std::string kernel = entry.path().filename().string();
    int rank = KindRank(kernel);
    if (rank < 0) continue;
    if (rank == 0 && !UartPresent(entry.path())) continue;
    found.push_back({kernel, devDir + "/" + kernel, ""});
  }
  // Numeric order within a kind puts ttyS2 before ttyS10, and every ttyS before any ttyUSB.
  std::sort(found.begin(), found.end(), [](const TSerialDevice& a, const TSerialDevice& b) {
    int ra = KindRank(a.Kernel), rb = KindRank(b.Kernel);
    return ra != rb ? ra < rb : KernelIndex(a.Kernel) < KernelIndex(b.Kernel);
  });
  // by-id links point at "../../ttyUSB0".
  fs::path byId = fs::path(devDir) / "serial" / "by-id";
  for (const auto& link : fs::directory_iterator(byId, ec)) {
    std::error_code lec;
    fs::path target = fs::read_symlink(link.path(), lec);
    if (lec) continue;
    std::string kernel = target.filename().string();
    // Only the first link found for a device is kept.
    for (auto& d : found)
      if (d.Kernel == kernel && d.ById.empty()) d.ById = link.path().string();
  }
  return found;
}

void TComPortTable::Build(const std::vector<TSerialDevice>& present,
                          const std::map<int, std::string>& remembered) {
  names_.clear();
  for (const auto& [number, name] : remembered)
    if (number > 0 && !name.empty()) names_[number] = name;
  std::set<std::string> taken;
  for (const auto& [number, name] : names_) taken.insert(name);
  int next = 1;
  for (const auto& d : present) {
    // A device whose path or by-id name is already remembered keeps that number and gets no new
    // one.
    if (taken.count(d.Path) || (!d.ById.empty() && taken.count(d.ById))) continue;
    while (names_.count(next)) ++next;
    // Example: with {2: by-id X} remembered, and ttyS0 plus an adapter with by-id X present, ttyS0
    // gets 1 and the adapter stays on 2.
    names_[next] = d.ById.empty() ? d.Path : d.ById;
  }
}

std::string TComPortTable::Device(int number) const {
  auto it = names_.find(number);
  return it == names_.end() ? std::string() : it->second;
}

std::vector<int> TComPortTable::Numbers() const {
  std::vector<int> numbers;
  for (const auto& [number, name] : names_) numbers.push_back(number);
  return numbers;
}

int ComNumberFromName(const std::string& name) {
  std::string s = name;
  if (s.rfind("\\\\.\\", 0) == 0) s = s.substr(4);
  if (s.size() < 4 || std::toupper((unsigned char)s[0]) != 'C' || std::toupper((unsigned char)s[1]) != 'O' ||
      std::toupper((unsigned char)s[2]) != 'M')
    return 0;
  int n = 0;
  for (size_t i = 3; i < s.size(); ++i) {
    // At least one digit must follow "COM", and the bound stops n before int overflow. "COM0"
    // still gives 0.
    if (!std::isdigit((unsigned char)s[i]) || n > 100000) return 0;
    n = n * 10 + (s[i] - '0');
  }
  return n;
}

void SetComPortTable(const TComPortTable& table) {
  std::lock_guard lock(G().mutex);
  G().table = table;
  // Marks the table as set so that no lazy scan replaces it.
  G().set = true;
}

std::string ComPortDevice(int number) {
  if (number <= 0) return {};
  // An empty variable is treated as unset.
  if (const char* env = std::getenv(("KALDER_COM" + std::to_string(number)).c_str()); env && *env) return env;
  std::lock_guard lock(G().mutex);
  return TableLocked(G()).Device(number);
}

// The lock covers only the table read, not the environment walk.
std::vector<int> ComPortNumbers() {
  std::set<int> numbers;
  {
    std::lock_guard lock(G().mutex);
    for (int n : TableLocked(G()).Numbers()) numbers.insert(n);
  }
  for (char** e = environ; e && *e; ++e) {
    std::string var = *e;
    if (var.rfind("KALDER_COM", 0) != 0) continue;
    size_t eq = var.find('=');
    // Empty values are skipped, as ComPortDevice ignores them.
    if (eq == std::string::npos || eq + 1 == var.size()) continue;
    // Index 7 skips "KALDER_", so "COM3" goes through the same parser as port names.
    int n = ComNumberFromName(var.substr(7, eq - 7));
    if (n > 0) numbers.insert(n);
  }
  return {numbers.begin(), numbers.end()};
}
