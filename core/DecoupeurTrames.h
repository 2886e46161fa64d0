#pragma once
// Cutting a received byte stream into frames, as the interface boards send
// them: a start byte, the frame, one of a few end bytes. Pure: the nodes
// feed it what the port gave them and decode what comes out.
#include <cstddef>
#include <string>

class TDecoupeurTrames {
public:
  // Frames begin with `debut` and end with any byte of `fins`; one longer
  // than `longueurMax` is dropped whole (a lost end byte must not make the
  // buffer grow for ever).
  TDecoupeurTrames(char debut, std::string fins, size_t longueurMax);

  // Takes one byte: bytes before a start are dropped, a start in the middle
  // of a frame starts it over. True when the byte ended a frame, which is
  // then in `trame`, start and end bytes included.
  bool Ajouter(char c, std::string& trame);
  // The frame begun and not ended.
  const std::string& EnCours() const { return tampon_; }
  void Vider() { tampon_.clear(); }

private:
  char debut_;
  std::string fins_;
  size_t longueurMax_;
  std::string tampon_;
};
