#pragma once
// A device at the far end of a pseudo-terminal, written from the line
// protocol alone: its own memory, the identification, 2- and 16-byte reads,
// byte writes and the one-byte answer to a "40" command. The root opens the slave as a COM port; a thread on the
// master side answers each frame. Its memory starts as the sample
// installation's image of that device (the simulator only lends the image,
// it never answers). The line's faults are the test's to choose: an answer
// delay (longer than the time-out: the answer arrives late), answers sent a
// byte at a time, silence, bytes left in the line, and a character of each
// answer lost. The curve stream
// (command 90) sends what the test gives and then keeps quiet, as a device
// whose capture is over; the test may write more of it into the line. A
// firmware update's frames are all taken, and nothing is kept of them.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Kalder.h"
#include "core/Requetes.h"
#include "core/Simulateurs.h"
#include "platform/rtl/Numbers.h"
#include "tests/support/PtyLine.h"

class AppareilSurLigne {
public:
  AppareilSurLigne(TKalder* racine, int comNumber, const std::string& identite)
      : AppareilSurLigne(comNumber, identite) {
    Charger(racine);
    racine->Device = "COM" + std::to_string(comNumber);
  }
  // For a program that makes its own root: the image comes through a root of
  // the test's own on that configuration file.
  AppareilSurLigne(const std::string& fichierConfig, int comNumber, const std::string& identite)
      : AppareilSurLigne(comNumber, identite) {
    std::unique_ptr<TKalder> racine(CreerNoeud<TKalder>(nullptr));
    racine->NomFichierConfig = fichierConfig;
    Charger(racine.get());
  }
  ~AppareilSurLigne() { appareil->Stop(); }

  uint8_t Octet(int adresse) {
    std::lock_guard<std::mutex> verrou(mutex_);
    return memoire_[size_t(adresse) & 0xFFFF];
  }
  void SetOctet(int adresse, uint8_t valeur) {
    std::lock_guard<std::mutex> verrou(mutex_);
    memoire_[size_t(adresse) & 0xFFFF] = valeur;
  }
  // Little-endian, as the devices keep their words.
  void SetValeur(int adresse, uint32_t valeur, int octets) {
    for (int i = 0; i < octets; ++i) SetOctet(adresse + i, uint8_t(valeur >> (8 * i)));
  }
  // Sample groups as the curve stream sends them: one row per time step,
  // one 14-bit value per channel, the group's first byte marked by bit 7.
  static std::string Groupes(const std::vector<std::vector<int>>& pas) {
    std::string octets;
    for (const std::vector<int>& valeurs : pas)
      for (size_t c = 0; c < valeurs.size(); ++c) {
        octets += char(((valeurs[c] >> 7) & 0x7F) | (c == 0 ? 0x80 : 0));
        octets += char(valeurs[c] & 0x7F);
      }
    return octets;
  }
  // What the device sends when a capture is asked for.
  void SetCourbe(const std::string& octets) {
    std::lock_guard<std::mutex> verrou(mutex_);
    courbe_ = octets;
  }
  // The cable is pulled: the device's thread stops first, so no poll of its
  // keeps the master open (or polls a number reused after the close).
  void Debrancher() {
    appareil->Stop();
    ligne.CloseMaster();
  }
  // Bytes that wait in the line before anything is asked.
  void LaisserDansLaLigne(const std::string& octets) { ligne.Write(octets); }
  // Answers the whole frames at the head of `entree`, which it removes: the
  // device reached another way than its own line (behind a modem).
  std::string Traiter(std::string& entree) {
    std::string tout;
    for (std::string reponse; ReponseSuivante(entree, reponse); ++Reponses) tout += reponse;
    return tout;
  }

  std::atomic<int> RetardMs{0};
  std::atomic<bool> OctetParOctet{false};
  std::atomic<bool> Muet{false};
  // The line loses the character at this position of each answer's text
  // (from 0, after its STX); -1: none.
  std::atomic<int> CaracterePerdu{-1};
  // Frames received, and answers sent in full.
  std::atomic<int> Trames{0};
  std::atomic<int> Reponses{0};
  std::atomic<int> Captures{0};
  // Frames of a firmware update ("60..."), each taken with STX "0" ETX.
  std::atomic<int> TramesFlash{0};
  // Byte address that the short write form ("80" aa vv) counts from.
  int BaseEcriture = 0;

  TPtyLine ligne;
  std::unique_ptr<TPtyDevice> appareil;

private:
  AppareilSurLigne(int comNumber, const std::string& identite)
      : ligne(comNumber), identite_(identite), memoire_(0x10000, 0) {
    appareil = std::make_unique<TPtyDevice>(ligne, [this](std::string& entree, TPtyLine& l) {
      for (std::string reponse; ReponseSuivante(entree, reponse);) {
        // The device's own slowness, in its own thread.
        if (int retard = RetardMs) std::this_thread::sleep_for(std::chrono::milliseconds(retard));
        if (OctetParOctet) {
          for (char c : reponse) l.Write(std::string(1, c));
        } else {
          l.Write(reponse);
        }
        ++Reponses;
      }
      return std::string();
    });
  }

  // The answer to the next whole frame that gets one; false when no more
  // whole frame waits.
  bool ReponseSuivante(std::string& entree, std::string& reponse) {
    for (size_t fin; (fin = entree.find(ETX)) != std::string::npos;) {
      std::string trame = entree.substr(0, fin + 1);
      entree.erase(0, fin + 1);
      ++Trames;
      reponse = Perdre(Repondre(trame));
      if (!reponse.empty() && !Muet) return true;
    }
    return false;
  }

  static std::string Encadrer(const std::string& texte) { return std::string(1, STX) + texte + ETX; }

  std::string Perdre(std::string reponse) const {
    int perdu = CaracterePerdu;
    if (perdu >= 0 && !reponse.empty() && reponse[0] == STX && size_t(perdu) + 2 < reponse.size())
      reponse.erase(size_t(perdu) + 1, 1);
    return reponse;
  }

  // The memory image the sample installation keeps for this device.
  void Charger(TKalder* racine) {
    // Without a device name, connecting only reads the configuration.
    racine->Device.clear();
    racine->Connecter();
    TSimu image(racine, identite_);
    image.ChargerDefinition();
    auto copier = [this](const std::string& octets, int32_t premierBit) {
      for (size_t i = 0; i < octets.size(); ++i) memoire_[(size_t(premierBit / 8) + i) & 0xFFFF] = uint8_t(octets[i]);
    };
    copier(image.Page1, image.Page1Premier);
    copier(image.Page2, image.Page2Premier);
    BaseEcriture = image.Page2Premier / 8;
  }

  std::string Repondre(const std::string& trame) {
    size_t stx = trame.rfind(STX);
    if (stx == std::string::npos) return {};
    std::string t = trame.substr(stx + 1, trame.size() - stx - 2);
    auto hexa = [&](size_t debut, size_t n) { return int(HexToInt(t.substr(debut, n))); };
    std::lock_guard<std::mutex> verrou(mutex_);
    if (t == "50") return Encadrer(identite_);
    if (t.rfind("60", 0) == 0) {
      ++TramesFlash;
      return Encadrer("0");
    }
    if (t == "90") {
      ++Captures;
      return courbe_;
    }
    if ((t.rfind("20", 0) == 0 || t.rfind("30", 0) == 0) && t.size() == 6) {
      int adresse = hexa(2, 4), n = t[0] == '2' ? 2 : 16;
      std::string texte;
      for (int i = 0; i < n; ++i) texte += IntToHex(memoire_[size_t(adresse + i) & 0xFFFF], 2);
      return Encadrer(texte);
    }
    // "40" and a byte (a car call, a station's relays): the byte comes back.
    if (t.rfind("40", 0) == 0 && t.size() == 4) return Encadrer(t.substr(2));
    if (t.rfind("80", 0) == 0 && (t.size() == 6 || t.size() == 8 || t.size() == 10)) {
      bool longue = t.size() == 10;
      int adresse = longue ? hexa(2, 4) : BaseEcriture + hexa(2, 2);
      memoire_[size_t(adresse) & 0xFFFF] = uint8_t(hexa(longue ? 6 : 4, 2));
      return "\x06";
    }
    return {};
  }

  std::string identite_;
  std::string courbe_;
  std::mutex mutex_;
  std::vector<uint8_t> memoire_;
};
