#pragma once
// The curve stream of a capture: one sample per channel and time step, each
// two bytes of 7 bits, high part first (0 to 16383), channel after channel.
// A byte with bit 7 set starts a sample group; one arriving inside a group
// is a framing error, and the partial group is dropped.
#include <cstdint>
#include <string_view>
#include <vector>

class TDecodeurCapture {
public:
  explicit TDecodeurCapture(int nbCanaux);

  // Decodes one chunk; a group may straddle chunks.
  void Decoder(std::string_view octets);
  // Forgets a partial group (a new capture starts).
  void Recommencer() { nbTampon_ = 0; }

  int NbCanaux() const { return int(canaux_.size()); }
  // The samples of channel c so far.
  const std::vector<int>& Canal(int c) const { return canaux_.at(size_t(c)); }
  int Erreurs() const { return erreurs_; }

private:
  std::vector<std::vector<int>> canaux_;
  std::vector<uint8_t> tampon_;
  size_t nbTampon_ = 0;
  int erreurs_ = 0;
};
