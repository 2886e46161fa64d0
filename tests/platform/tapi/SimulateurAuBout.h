#pragma once
// A device simulator at the far end of a modem call, for the root's tests.
#include <string>

#include "core/Simulateurs.h"
#include "platform/tapi/TapiLoopback.h"

namespace {

// A device simulator at the far end of a call: it answers each whole frame
// at once, and counts what it answered.
struct SimulateurAuBout : TTapiLoopbackPeer {
  SimulateurAuBout(TSimu* simu, bool vocal, size_t* trames, size_t* octets)
      : simu_(simu), vocal_(vocal), trames_(trames), octets_(octets) {}
  void Connected() override {
    // The unit says who it is when it picks up.
    if (vocal_) Repondre("RING");
  }
  void Received(const std::string& octets) override {
    if (vocal_) {
      Repondre(octets);
      return;
    }
    tampon_ += octets;
    for (;;) {
      size_t etx = tampon_.find('\x03');
      if (etx == std::string::npos) return;
      size_t fin = etx + 1;
      if (tampon_.find('\x01') < etx) {  // enveloped: up to its EOT
        fin = tampon_.find('\x04', etx);
        if (fin == std::string::npos) return;
        ++fin;
      }
      std::string trame = tampon_.substr(0, fin);
      tampon_.erase(0, fin);
      Repondre(trame);
    }
  }
  void Repondre(const std::string& trame) {
    ++*trames_;
    simu_->Recevoir(trame);
    std::string reponse;
    while (!simu_->Reponse.empty()) reponse += simu_->LireCaractere();
    *octets_ += reponse.size();
    if (Send) Send(reponse);
  }
  TSimu* simu_;
  bool vocal_;
  size_t* trames_;
  size_t* octets_;
  std::string tampon_;
};

}  // namespace
