#pragma once
// Users and journal without windows: the stored formats under the program's
// registry key, the password hashes and the guarded-operation check.
//
// "Utilisateurs": one line per user, stored password "=" user name; the
// first line is the administrator. The stored password is a salted hash
// (see HacherMotDePasse); a line written by an older version may still
// hold the password itself, which is accepted until the editor saves the
// list again.
// "Journal": one entry per line, "<short date>, <short time>=<event> <user>",
// each entry ended by CR.
#include <ctime>
#include <string>
#include <vector>

struct TUtilisateur {
  std::string MotDePasse;  // stored form: hash or, from older lists, clear
  std::string Nom;
};

// Parses "Utilisateurs" (lines split at CR and/or LF; empty lines skipped;
// a line without "=" is a password with an empty name).
std::vector<TUtilisateur> LireUtilisateurs();
std::vector<TUtilisateur> AnalyserUtilisateurs(const std::string& texte);
// Joins the lines with CR LF, the text a grid gives back.
std::string TexteUtilisateurs(const std::vector<TUtilisateur>& utilisateurs);

// Iterations of new hashes: a check costs a few milliseconds, and
// Journaliser checks every user in turn. Each hash records its own count, so
// raising it later leaves older lists readable.
constexpr int kIterationsMotDePasse = 20000;

// "pbkdf2-sha256:<iterations>:<salt, 32 hex digits>:<hash, 64 hex digits>":
// PBKDF2-HMAC-SHA256 of the password with a random 16-byte salt. Holds no
// "=" nor line break, so it fits the stored list as a key.
std::string HacherMotDePasse(const std::string& motDePasse, int iterations = kIterationsMotDePasse);
// Whether `motDePasse` is the one `stocke` was made from. The comparison is
// exact, case included, everywhere (the editor and the guarded operations).
// A stored text that is not a hash is compared as it is.
bool VerifierMotDePasse(const std::string& motDePasse, const std::string& stocke);
bool EstHache(const std::string& stocke);

// The reason a user name or password cannot be stored ("" when it can):
// empty, or holding "=" or a line break.
std::string RefusNom(const std::string& nom);
std::string RefusMotDePasse(const std::string& motDePasse);

// Index of the user whose password this is, -1 when none.
int TrouverUtilisateur(const std::vector<TUtilisateur>& utilisateurs, const std::string& motDePasse);

// The journal entry for an event by a user, without its ending CR, dated
// now: "<short date>, <short time>=<event> <user>".
std::string EntreeJournal(const std::string& evenement, const std::string& utilisateur);
std::string EntreeJournal(const std::string& evenement, const std::string& utilisateur, std::time_t quand);

// Appends the entry dated now and its CR to "Journal", in one step under the
// settings file's lock: entries another copy of the program appends at the
// same time are all kept.
void NoterAuJournal(const std::string& evenement, const std::string& utilisateur);

// Before a guarded operation of a device window: true when it may go on.
// No users: true, nothing written. Otherwise asks the password
// (DemanderMotDePasse); empty or cancelled: false, silently; no user with
// that password (or one without a name): message 116, false; else the
// entry is appended to "Journal", true.
bool Journaliser(const std::string& evenement);

// Low-level pieces, exposed for their tests.
std::vector<unsigned char> Sha256(const std::string& donnees);
std::vector<unsigned char> Pbkdf2Sha256(const std::string& motDePasse, const std::string& sel, int iterations,
                                        size_t longueur);
