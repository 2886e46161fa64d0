#pragma once
// A root without a line: frames sent are recorded, answers are handed in by
// the test as the port would hand them.
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "core/Noeud.h"

class FausseRacine : public TKalder {
public:
  FausseRacine() : TKalder(nullptr) {}

  bool Emettre(TCustomNoeud* source, const std::string& trame) override {
    if (!TKalder::Emettre(source, trame)) return false;
    Trames.push_back(trame);
    return true;
  }

  // Characters from the line, routed to whoever holds it.
  bool Repondre(const std::string& texte) { return Recevoir(this, nullptr, texte, 0); }
  // Time passes on the root's own clock, one tick at a time.
  void Ticks(int nombre) {
    for (int i = 0; i < nombre; ++i) {
      Temps += 100;
      Tick(100);
    }
  }
  int64_t Horloge() const override { return Temps; }
  std::string Derniere() const { return Trames.empty() ? std::string() : Trames.back(); }

  std::vector<std::string> Trames;
  int64_t Temps = 0;
};

// STX + text + ETX, as frames and answers are written.
inline std::string Trame(const std::string& texte) { return "\x02" + texte + "\x03"; }

// Makes the root, initialised, owned by the test.
inline FausseRacine* CreerRacine() { return CreerNoeud<FausseRacine>(); }
