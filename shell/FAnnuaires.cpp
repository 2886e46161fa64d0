/*
 * The phone book dialog and its file. The file is read into "name=number" lines sorted by name,
 * and the combo lists the names. On OK the typed text becomes the number of the first entry whose
 * name matches it without regard to case, else stays as typed. A number found in no entry may be
 * added through AjouterEntreeAnnuaire, which rereads and rewrites the file under its lock. The
 * modem prefix helpers put a prefix after the first ":" and take it out again.
 */
#include "shell/FAnnuaires.h"

#include <algorithm>
#include <memory>

#include "core/Registres.h"
#include "core/Traductions.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileLocks.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Messages.h"
#include "ui/InputQuerys.h"
#include "ui/TraductionsFormes.h"

namespace {

std::string Rogne(const std::string& s) {
  size_t debut = s.find_first_not_of(" \t");
  if (debut == std::string::npos) return {};
  // Spaces and tabs are cut at both ends; a text of blanks only gives "".
  return s.substr(debut, s.find_last_not_of(" \t") - debut + 1);
}

std::string Minuscules(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Nom(const std::string& ligne) {
  // The name is all before the first "="; a line without "=" is all name.
  return ligne.substr(0, ligne.find('='));
}

std::string Numero(const std::string& ligne) {
  size_t egal = ligne.find('=');
  // "Bureau=0123" gives "0123"; a line without "=" has an empty number.
  return egal == std::string::npos ? std::string() : ligne.substr(egal + 1);
}

bool AvantSansCasse(const std::string& a, const std::string& b) { return Minuscules(a) < Minuscules(b); }

// The entries of the phone book file, sorted by name; none when it is missing.
std::vector<std::string> LireAnnuaire(const std::string& fichier) {
  std::vector<std::string> entrees;
  if (std::optional<std::string> octets = ReadFileBytes(fichier)) {
    TStringList lignes;
    lignes.SetText(*octets);
    for (int i = 0; i < lignes.Count(); ++i)
      if (!lignes[i].empty()) entrees.push_back(lignes[i]);
    // A stable sort keeps the file's order among lines that differ only in case.
    std::stable_sort(entrees.begin(), entrees.end(), AvantSansCasse);
  }
  return entrees;
}

}  // namespace

std::string FichierAnnuaire() {
  return IncludeTrailingPathDelimiter(UserDataFolder()) + "kalder/PhoneBook.ini";
}

std::string AjouterPrefixeModem(const std::string& numero, const std::string& prefixe) {
  if (numero.empty()) return numero;
  size_t deuxPoints = numero.find(':');
  // With prefix "0": "0123" gives "00123", and "QEL1:0123" gives "QEL1:00123".
  if (deuxPoints == std::string::npos) return prefixe + numero;
  return numero.substr(0, deuxPoints + 1) + prefixe + numero.substr(deuxPoints + 1);
}

std::string RetirerPrefixeModem(const std::string& numero, const std::string& prefixe) {
  size_t deuxPoints = numero.find(':');
  size_t debut = deuxPoints == std::string::npos ? 0 : deuxPoints + 1;
  // The prefix is taken out only where it starts right there: "QEL1:00123" with "0" gives
  // "QEL1:0123", and "QEL1:123" stays as it is.
  if (prefixe.empty() || numero.compare(debut, prefixe.size(), prefixe) != 0) return numero;
  return numero.substr(0, debut) + numero.substr(debut + prefixe.size());
}

TFAnnuaire::TFAnnuaire(TComponent* owner, const std::string& fichier)
    : TForm(owner), NomFichier(fichier.empty() ? FichierAnnuaire() : fichier) {
  LoadFormFromResource("FAnnuaire.dfm", this);
  Image1 = FormComponent<TImage>(this, "Image1");
  lbNumero = FormComponent<TLabel>(this, "lbNumero");
  Combo = FormComponent<TComboBox>(this, "Combo");
  btOK = FormComponent<TButton>(this, "btOK");
  btAnnuler = FormComponent<TButton>(this, "btAnnuler");
  btOK->OnClick = [this](TComponent* s) {
    // A phone book that cannot be written is reported as any other error,
    // not unwound through the toolkit's click.
    try {
      btOKClick(s);
    } catch (const std::exception& e) {
      HandleMessageException(e);
    }
  };
  TraduireForme(this);
  Lignes = LireAnnuaire(NomFichier);
  std::vector<std::string> noms;
  for (const std::string& ligne : Lignes) noms.push_back(Nom(ligne));
  // The names are sorted again on their own, since a whole line sorts differently: line "a b=1"
  // comes before "a=2", but name "a" comes before "a b".
  std::sort(noms.begin(), noms.end(), AvantSansCasse);
  Combo->Items().Assign(noms);
  Combo->SetText(LireRegistre("NumTel"));
  // The last number is offered selected: typing a new one replaces it.
  Combo->SelectAll();
}

void TFAnnuaire::btOKClick(TComponent*) {
  std::string texte = Combo->GetText();
  // The text as typed is kept, so a chosen name is offered again next time.
  EcrireRegistre("NumTel", texte);
  Numero = texte;
  // The result is set before the lookup, so every return below still closes the dialog with OK.
  SetModalResult(mrOk);
  for (const std::string& ligne : Lignes)
    if (Minuscules(Nom(ligne)) == Minuscules(texte)) {
      Numero = ::Numero(ligne);
      return;
    }
  // Adding is offered only with the setting on and something typed.
  if (!Annuaire || Numero.empty()) return;
  for (const std::string& ligne : Lignes)
    if (::Numero(ligne) == Numero) return;
  std::string nom = MessageTraduit(301);
  if (!DemanderTexte(this, MessageTraduit(302), MessageTraduit(303), nom)) return;
  nom = Rogne(nom);
  if (nom.empty()) return;
  // The name is the key of its line.
  if (nom.find('=') != std::string::npos) {
    MessageDlg("Le nom ne peut contenir de \"=\".", mtError, mbOK);
    return;
  }
  // Lignes becomes the file as it is now, with any entries added elsewhere since it was read.
  Lignes = AjouterEntreeAnnuaire(NomFichier, nom + "=" + Numero);
  Combo->Items().Add(nom);
}

std::vector<std::string> AjouterEntreeAnnuaire(const std::string& fichier, const std::string& entree) {
  // The folder may not exist yet for a first entry.
  ForceDirectories(ExtractFilePath(fichier));
  TFileLock verrou(fichier);
  // A lock that fails raises before anything is read or written.
  if (!verrou.Error().empty())
    throw EFileError(RuntimeText(rtFileUnwritable, {fichier, verrou.Error()}), verrou.Error());
  std::vector<std::string> lignes = LireAnnuaire(fichier);
  lignes.push_back(entree);
  std::string contenu;
  for (const std::string& ligne : lignes) contenu += ligne + "\n";
  WriteFileAtomic(fichier, contenu);
  return lignes;
}

bool DemanderNumero(TComponent* owner, bool annuaire, std::string& numero) {
  // The dialog is deleted on return, after Numero has been read.
  std::unique_ptr<TFAnnuaire> dialogue(new TFAnnuaire(owner));
  dialogue->Annuaire = annuaire;
  if (dialogue->ShowModal() != mrOk) return false;
  numero = dialogue->Numero;
  return true;
}
