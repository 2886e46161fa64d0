#pragma once
// Test stand-ins for the hardware no simulator covers: the boards of a
// controller, the controller on a line, and the PC-CAN board in front of it.
// Each board is a plain simulated device with its own definition and memory
// image; the stand-ins route frames to it and wrap its replies as the real
// hardware would, so the CAN board and the controller run end to end.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "core/Simulateurs.h"
#include "platform/win/Timers.h"

// The boards of one controller, by board digit (0-15).
class CartesSimulees {
public:
  CartesSimulees(TKalder* racine, const std::map<int, std::string>& identites) {
    for (const auto& [carte, identite] : identites) cartes_[carte] = new TSimu(racine, identite);
  }
  ~CartesSimulees() {
    for (auto& [carte, simu] : cartes_) delete simu;
  }
  CartesSimulees(const CartesSimulees&) = delete;
  CartesSimulees& operator=(const CartesSimulees&) = delete;

  // What board `carte` answers to STX ... ETX; "" when it is absent or silent.
  std::string Repondre(int carte, const std::string& trame) {
    auto it = cartes_.find(carte);
    return it == cartes_.end() ? std::string() : it->second->Repondre(trame);
  }
  TSimu* Carte(int carte) const { return cartes_.count(carte) ? cartes_.at(carte) : nullptr; }

private:
  std::map<int, TSimu*> cartes_;
};

// A controller on a direct line: STX "50" ETX gets its identity; SOH, a board
// digit, a command and ETX go to that board, whose reply STX text ETX comes
// back as SOH digit text ETX. Any other frame is answered as a plain device
// of the controller's identity.
class SimuControleur : public TSimu {
public:
  SimuControleur(TKalder* racine, const std::string& identite, const std::map<int, std::string>& cartes)
      : TSimu(racine, identite), Cartes(racine, cartes) {}

  void Recevoir(const std::string& trame) override {
    Recues.push_back(trame);
    if (trame.size() < 3 || trame[0] != '\x01') {
      TSimu::Recevoir(trame);
      return;
    }
    int carte = std::stoi(trame.substr(1, 1), nullptr, 16);
    if (NakRestants.count(carte) && NakRestants[carte] > 0) {
      --NakRestants[carte];
      Livrer("\x15");
      return;
    }
    std::string reponse = Cartes.Repondre(carte, "\x02" + trame.substr(2));
    if (reponse.size() >= 2) Livrer("\x01" + trame.substr(1, 1) + reponse.substr(1));
  }

  void Livrer(const std::string& texte) {
    Reponse = texte;
    Timer->SetEnabled(true);
  }

  CartesSimulees Cartes;
  std::vector<std::string> Recues;
  // Boards that answer NAK this many times before answering.
  std::map<int, int> NakRestants;
};

// The PC-CAN board. Its own frames (STX ... ETX) are answered as a plain
// device; CAN text for a controller board (STX, identifier, length, F0, the
// board byte, payload, EOT) goes to that board, whose reply returns as CAN
// frames from the board, six bytes at a time. A test may also put any text
// on the line as bus traffic.
class SourceCan : public TSimu {
public:
  SourceCan(TKalder* racine, const std::string& identite, const std::map<int, std::string>& cartes)
      : TSimu(racine, identite), Cartes(racine, cartes) {}

  void Recevoir(const std::string& trame) override {
    if (trame.empty() || trame.back() != '\x04') {
      TSimu::Recevoir(trame);
      return;
    }
    TramesCan.push_back(trame);
    // STX, 3 identifier digits, the length, "F0", the board byte, the payload.
    int longueur = std::stoi(trame.substr(4, 1), nullptr, 16);
    int octet = std::stoi(trame.substr(7, 2), nullptr, 16);
    int carte = octet >= 0xF8 ? octet - 0xF8 : octet - 0xF0 + 8;
    std::string commande = trame.substr(9, size_t(2 * (longueur - 2)));
    std::string reponse = Cartes.Repondre(carte, "\x02" + commande + "\x03");
    if (reponse.size() < 2) return;
    Reponse = TramesVersPc(carte, reponse.substr(1, reponse.size() - 2));
    Timer->SetEnabled(true);
  }

  // Bus traffic, received by the program now.
  void Injecter(const std::string& texte) {
    Reponse += texte;
    if (Puits) Puits(int(Reponse.size()));
  }

  // A board's answer text as the CAN frames it sends the PC: hex text goes
  // as bytes (flag 0x20), anything else character by character.
  static std::string TramesVersPc(int carte, const std::string& texte) {
    bool hexa = !texte.empty() && texte.size() % 2 == 0 &&
                texte.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    std::string octets;
    if (hexa) {
      for (size_t i = 0; i < texte.size(); i += 2) octets += char(std::stoi(texte.substr(i, 2), nullptr, 16));
    } else {
      octets = texte;
    }
    std::string trames;
    for (size_t debut = 0; debut == 0 || debut < octets.size(); debut += 6) {
      std::string morceau = octets.substr(debut, 6);
      int drapeaux = (debut == 0 ? 0x80 : 0) | (debut + 6 >= octets.size() ? 0x40 : 0) | (hexa ? 0x20 : 0);
      trames += TrameVersPc(carte, drapeaux, morceau);
    }
    return trames;
  }

  // One CAN frame from board `carte` to the PC, with its buffer level "00".
  static std::string TrameVersPc(int carte, int drapeaux, const std::string& octets) {
    int source = carte < 8 ? 0xF8 + carte : 0xF0 + carte - 8;
    std::string trame = "\x02" "00" "0" + Hexa(source, 2) + Hexa(int(octets.size()) + 2, 1) + Hexa(drapeaux, 2) +
            (carte < 8 ? "FC" : "F4");
    for (char c : octets) trame += Hexa(uint8_t(c), 2);
    return trame + "\x04";
  }

  static std::string Hexa(int valeur, int chiffres) {
    static const char* kChiffres = "0123456789ABCDEF";
    std::string texte;
    for (int i = chiffres - 1; i >= 0; --i) texte += kChiffres[(valeur >> (4 * i)) & 0xF];
    return texte;
  }

  CartesSimulees Cartes;
  std::vector<std::string> TramesCan;
};
