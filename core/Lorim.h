#pragma once
// The maker's PC-CAN interface board. It turns the serial line into a CAN
// bus: the program writes CAN frames as hex text, the board echoes every CAN
// frame seen on the bus as hex text, and answers its own STX ... ETX frames.
// Under it sits one controller (TPavori) whose boards are CAN stations: the
// board node turns the controller's SOH-addressed frames into CAN text and
// back, switches the bus echo on (XON) and off (XOFF), publishes every CAN
// frame as evTrameCan for the live supervision, and can record the frames
// into numbered files of 16-byte records, which the supervision's player
// reads back.
#include <cstdint>
#include <functional>
#include <string>

#include "core/DecoupeurTrames.h"
#include "core/Detection.h"
#include "core/Noeud.h"
#include "core/Requetes.h"

constexpr char XON = '\x11';

// ------------------------------------------------------------- CAN text codec

// Message flags of data byte 0 of a frame from the board.
constexpr uint8_t CAN_DEBUT = 0x80;  // a message starts; the identifier names its board
constexpr uint8_t CAN_FIN = 0x40;    // the message ends
constexpr uint8_t CAN_HEXA = 0x20;   // the payload is passed on as hex text
// A frame with 8 data bytes: STX, 22 hex digits, EOT.
constexpr size_t CAN_LONGUEUR_TRAME = 24;

// The CAN text that carries a command to board 0-15 of the controller
// (`commande`: the hex text of a frame between its board digit and its ETX).
// "" when it cannot be carried: no such board, or more than 6 bytes.
std::string TrameCanVersCarte(int carte, const std::string& commande);

// One frame from the board, decoded.
struct TTrameCan {
  int Carte = -1;  // the board the identifier names, -1 when none
  uint8_t Drapeaux = 0;
  std::string Donnees;  // the payload as the controller is to get it
};
// `trame`: STX ... EOT as received. False when the frame is to be dropped:
// too short, not addressed to the PC, or its length, flags or identifier
// are no hex (a length above 8 would read past the frame).
bool DecoderTrameCan(const std::string& trame, TTrameCan& resultat);
// The part of the controller's answer text a frame brings: SOH and the board
// digit when a message starts, the payload, ETX when it ends.
std::string MessageCan(const TTrameCan& trame);

// ---------------------------------------------------------- CAN recordings
//
// A recording is a series of files name.0, name.1, ... (the recording name
// with its extension replaced by the file number) of 16-byte records and no
// header: bytes 0-4 the low five bytes, little-endian, of the local date-time
// in days since 30 December 1899 times 2^24; bytes 5-15 the 22 hex digits of
// a 24-character frame (positions 2 to 23) as 11 bytes. Records are written
// 4096 at a time; a file that reaches 10485760 bytes is closed and the next
// one begins.
constexpr size_t CAN_TAILLE_ENREGISTREMENT = 16;
constexpr size_t CAN_ENREGISTREMENTS_PAR_LOT = 4096;
constexpr int64_t CAN_TAILLE_FICHIER_MAX = 0xA00000;

// The local date-time in days since 30 December 1899.
double MaintenantDateHeure();
// The record of a frame at a date-time; false when the frame is not a
// 24-character frame of hex digits.
bool EnregistrementCan(const std::string& trame, double dateHeure, std::string& enregistrement);

// The numbered files of one recording. Every write is checked; the first that
// fails stops the recording and leaves its reason in Erreur.
class TEnregistreurCan {
public:
  TEnregistreurCan() = default;
  ~TEnregistreurCan();
  TEnregistreurCan(const TEnregistreurCan&) = delete;
  TEnregistreurCan& operator=(const TEnregistreurCan&) = delete;

  // Starts a recording under that name: file number 0 is made at once.
  // False when it cannot be: the recording has stopped, Erreur says why.
  bool Demarrer(const std::string& nom);
  // Writes the buffered records (making the file if none is open yet) and
  // closes. False when the write failed.
  bool Arreter();
  // Buffers one record and writes the batch once it is full. False when
  // that write failed: the recording has stopped.
  bool Ajouter(const std::string& enregistrement);
  // Writes the buffered records. False when the write failed: the recording
  // has stopped and the buffer is empty.
  bool Ecrire();

  bool Actif() const { return !nom_.empty(); }
  const std::string& Nom() const { return nom_; }
  int NumeroFichier() const { return numero_; }
  size_t NbEnregistrements() const { return lot_.size() / CAN_TAILLE_ENREGISTREMENT; }
  // The file the next batch goes to.
  std::string Fichier() const;

  std::string Erreur;

private:
  bool Echec(const std::string& raison);
  // After a write that failed: the file keeps the batches written whole
  // before it, or goes when it holds none.
  void Retrancher();
  // Makes (or empties) the file the next batch goes to.
  bool Ouvrir();
  void Fermer();

  std::string nom_;
  int numero_ = 0;
  int fichier_ = -1;
  int64_t taille_ = 0;
  std::string lot_;
};

// ---------------------------------------------------------------- the node

class TLorim : public TNoeud {
public:
  TLorim(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  // Stops recording, leaves the root's reception, turns the bus echo off.
  ~TLorim() override;
  // Listens to everything the root receives and makes the controller.
  void Initialiser() override;

  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
  bool Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) override;
  void Annuler() override;

  // The bus echo on (XON) or off (XOFF); sent only when the port is open
  // (or to the simulator in its place).
  void SetFluxCan(bool actif);
  // A text sent as it stands when the port is open, or to the simulator in
  // its place (the supervision's).
  void EnvoyerBrut(const std::string& texte);
  // Starts recording under that name, or stops with an empty one. A name
  // without a folder goes into DossierEnregistrements(). A write that fails
  // stops the recording and is reported: ErreurEnregistrement and evErreur.
  void SetFichierLog(const std::string& nom);
  // Writes the buffered records.
  void EcrireLog();
  // Where recordings named without a folder go: the user's data folder.
  static std::string DossierEnregistrements();

  bool FluxCan = false;
  // Answers (STX ... ETX) and CAN frames (STX ... EOT) of an exchange; the
  // frames the events listen to, apart.
  TDecoupeurTrames Tampon{STX, std::string{ETX, EOT}, REPONSE_MAX};
  TDecoupeurTrames TamponEvenements{STX, std::string(1, EOT), 64};
  TCustomNoeud* Brut = nullptr;
  int64_t DebutBrut = 0;
  // A full frame with identifier 010 has been seen (read by the supervision).
  bool Trame010 = false;
  TEnregistreurCan Enregistreur;
  std::string ErreurEnregistrement;
  // The date-time stamped on records.
  std::function<double()> Horloge = MaintenantDateHeure;

private:
  void SurReception(const std::string& texte);
  void EchecEnregistrement();
  // True when the text went out (the port is open).
  bool EnvoyerPort(const std::string& texte);
  // XOFF XOFF: the echo off, whatever the flag said.
  void CouperFlux();
};
