#pragma once
// Telephony lines on AT-command modems on serial ports.
//
// Each line is configured in the settings, HKEY_CURRENT_USER
// "Software\Brenmar\Link\TAPI\<line name>", with the values "Port" ("COM5",
// or a device path) and "Init" (an extra initialisation command, "" for
// none). The layer registers the configured lines at its first
// lineInitialize.
//
// A call holds its modem's device as the serial port holds its line
// (CommOpen): for this program alone, not inherited by the programs it
// starts, from the dial until the call is freed or the device goes. A device that another
// program holds fails the dial, and the call's FailureDetail says so.
//
// A data call: "ATE0V1", the init string, "ATD<number>"; CONNECT makes the
// call connected and hands the port's descriptor over (the caller's port
// component carries the data on it); BUSY, NO DIALTONE, NO CARRIER, NO
// ANSWER and ERROR become the busy state or a disconnect mode. A connected
// data call ends when the modem says NO CARRIER in its data (watched where
// the port reads it), when its device hangs up or fails, or when the carrier
// detect drops (on a port that reports it: a serial port, not a
// pseudo-terminal); the modem is then on hook, in command mode, and is told
// "ATH" on a clean line. Hanging up a live call drops DTR, or where the line
// has none sends the escape after the guard time, then "ATH" (on a clean
// line when the escape got no OK). A voice call: "AT+FCLASS=8" before
// "ATD<number>;", VCON or OK connects; digits go out with "AT+VTS=" and come
// back as DLE-shielded reports.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/tapi/Tapi.h"

struct TModemLineConfig {
  std::string Name;
  std::string Port;  // "COM5" or a device path
  std::string Init;
};

// The lines configured in the settings, in key order.
std::vector<TModemLineConfig> ReadModemLines();
// Adds or replaces a line in the settings.
void WriteModemLine(const TModemLineConfig& line);

// Finds the end of a call in a data call's stream: the modem's NO CARRIER
// as it sends it, on a line of its own after CR LF. A device's data never
// holds the text framed so, and the letters alone do not count. Fed the
// bytes in the order they came, in pieces of any size.
class TCarrierLossScanner {
public:
  // True once the framed result has gone by.
  bool Feed(const char* bytes, size_t size);

private:
  std::string tail_;
  bool seen_ = false;
};

class TTapiModems : public TTapiProvider {
public:
  // Registers itself with the layer.
  explicit TTapiModems(std::vector<TModemLineConfig> lines);
  ~TTapiModems() override;
  std::vector<TTapiLineInfo> Lines() const override;
  std::unique_ptr<TTapiProviderCall> NewCall(size_t index, int32_t& error) override;

  // Silence kept before and after the escape sequence (ms, real time).
  int GuardMs = 1100;
  // How long a command may wait for its answer before the call gives up (ms).
  int CommandTimeoutMs = 5000;
  // How long dialling may take up to the result code (ms).
  int DialTimeoutMs = 90000;
  // How often a connected data call looks for its end (ms, real time).
  int WatchMs = 100;

private:
  std::vector<TModemLineConfig> lines_;
};
