#pragma once
// A device simulator at the far end of a modem call, for the root's tests.
#include <functional>
#include <string>

#include "core/Simulateurs.h"
#include "platform/tapi/TapiLoopback.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/EventLoop.h"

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

// The root of a simulated installation reached through a call, with what the
// far end answered counted, so that the test lets time pass only while the
// line is quiet.
struct AppelSimule : InstallationSimulee {
  AppelSimule() {
    racine->Abonner(Evenements({evReception}), &recus,
                    [this](TCustomNoeud*, TEvenementNoeud, const std::string& t) { recus += t.size(); });
  }
  std::unique_ptr<SimulateurAuBout> Bout(TSimu* simu, bool vocal) {
    return std::make_unique<SimulateurAuBout>(simu, vocal, &tramesVues, &octetsEnvoyes);
  }
  // Time moves only while the line is quiet: every frame sent has been
  // answered and every answer has reached the root.
  bool Mener(const std::function<bool()>& fini, int maxMs) {
    for (int fait = 0; fait < maxMs; fait += 100) {
      if (!ProcessEventsUntil([&] { return fini() || (tramesVues >= trames.size() && recus == octetsEnvoyes); }))
        return false;
      if (fini()) return true;
      Avancer(100);
    }
    return fini();
  }

  size_t tramesVues = 0, octetsEnvoyes = 0, recus = 0;
};

}  // namespace
