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

  // False, with the reason in Erreur (French, for the user), when the file
  // cannot be opened or is no ordinary file (a folder, a device).
  bool Ouvrir(const std::string& nom);
  void Fermer();
  int64_t Nombre() const { return nombre_; }
  // Record `index` (16 bytes); nullopt outside the file or on a read error.
  std::optional<std::string> Lire(int64_t index) const;
  // Why the open file is no recording to play (French, for the user): it
  // holds no whole record, or records spread over it mostly carry no date
  // the board could have written nor a frame length; empty when it is one.
  std::string Defaut() const;

  std::string Erreur;

private:
  // Records are read a block at a time.
  static constexpr int64_t kBloc = 4096;
  int fichier_ = -1;
  int64_t taille_ = 0;  // bytes
  int64_t nombre_ = 0;
  mutable std::string bloc_;   // whole records from premier_ on
  mutable int64_t premier_ = 0;
};

// The record's date-time in days: the day number (bytes 3-4) and the
// fraction of the day (bytes 0-2, over 2^24), little-endian.
double DateHeureCan(const std::string& enregistrement);
// Whether a record may be one the board wrote: dated from 1990 on (the day
// number has 16 bits) with a frame of at most 8 data bytes.
bool EnregistrementPlausible(const std::string& enregistrement);
// The frame text of a record: STX, bytes 5 to 15 as hex digits, ETX.
std::string TexteEnregistrement(const std::string& enregistrement);
// What the player shows of a frame: the identifier, then the data bytes.
std::string AffichageEnregistrement(const std::string& enregistrement);
// "dd mmm, hh:nn:ss.zzz" of a date-time in days.
std::string TexteDateHeure(double dateHeure);
