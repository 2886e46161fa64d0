#pragma once
// A CAN recording file read back: records of 16 bytes (a time stamp and the
// frame), any trailing partial record ignored. A record is reached in
// constant time by its index. User-interface thread only.
#include <cstdint>
#include <optional>
#include <string>

class TFichierCan {
public:
  TFichierCan() = default;
  ~TFichierCan();
  TFichierCan(const TFichierCan&) = delete;
  TFichierCan& operator=(const TFichierCan&) = delete;

  // False (with the reason in Erreur) when the file cannot be opened.
  bool Ouvrir(const std::string& nom);
  void Fermer();
  int64_t Nombre() const { return nombre_; }
  // Record `index` (16 bytes); nullopt outside the file or on a read error.
  std::optional<std::string> Lire(int64_t index) const;

  std::string Erreur;

private:
  // Records are read a block at a time.
  static constexpr int64_t kBloc = 4096;
  int fichier_ = -1;
  int64_t nombre_ = 0;
  mutable std::string bloc_;   // whole records from premier_ on
  mutable int64_t premier_ = 0;
};

// The record's date-time in days: the day number (bytes 3-4) and the
// fraction of the day (bytes 0-2, over 2^24), little-endian.
double DateHeureCan(const std::string& enregistrement);
// The frame text of a record: STX, bytes 5 to 15 as hex digits, ETX.
std::string TexteEnregistrement(const std::string& enregistrement);
// What the player shows of a frame: the identifier, then the data bytes.
std::string AffichageEnregistrement(const std::string& enregistrement);
// "dd mmm, hh:nn:ss.zzz" of a date-time in days.
std::string TexteDateHeure(double dateHeure);
