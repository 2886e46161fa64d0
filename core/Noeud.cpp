/*
 * Builds a device node from its definition file and gives access to its memory. Initialiser finds
 * the node's type and file in the root's Identifications. ChargerDefinition reads the Kalder
 * options, creates pages and then variables, sorts the variables by bit address and reports each
 * bad line with its line number. Lookups by address depend on that sorted order. Addresses without
 * a variable go to one shared VariableParDefaut, moved to each address asked for, and Lister walks
 * the sorted variables to build a fixed-width table.
 */
#include "Noeud.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/Kalder.h"
#include "core/KalderExceptions.h"
#include "core/Pages.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

bool CommenceParChiffre(const std::string& cle) { return !cle.empty() && isdigit(uint8_t(cle[0])); }

// Pads to a width in characters (UTF-8 continuation bytes take no room).
std::string Cadrer(const std::string& texte, size_t largeur) {
  size_t caracteres = 0;
  // Every byte except a UTF-8 continuation byte (10xxxxxx) counts, so "é" is two bytes but one
  // character. Wider texts are kept whole, never cut.
  for (char c : texte) caracteres += (uint8_t(c) & 0xC0) != 0x80;
  return caracteres >= largeur ? texte : texte + std::string(largeur - caracteres, ' ');
}

// "key=value" as the INI reader gives it for a raw line: blanks around both trimmed.
std::string LigneNormalisee(const std::string& brute) {
  size_t egal = brute.find('=');
  if (egal == std::string::npos) return Trim(brute);
  // Lets an error line, as the section reader gives it, be matched to its raw line in the file.
  // Example: " a = b " gives "a=b".
  return Trim(brute.substr(0, egal)) + "=" + Trim(brute.substr(egal + 1));
}

// A value as a listing writes it: its display, but a cleared telephone
// number, shown empty, is written as its filler "FF": in a parameter file an
// empty value is no value, and loading it would not clear the number.
std::string ValeurListee(const TVariable& v) {
  std::string valeur = v.GetAffichage();
  return valeur.empty() && dynamic_cast<const TVariableTelephone*>(&v) ? "FF" : valeur;
}

struct ErreurLigne {
  std::string ligne;
  std::string message;
};

}  // namespace

TNoeud::TNoeud(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TCustomNoeud(owner, parent, nom, adresse) {
  // The parent's identification word serves until IdentificationLue reads one of this node's own.
  if (auto* p = dynamic_cast<TNoeud*>(parent)) Identification = p->Identification;
  VariableParDefaut = new TVariableParDefaut(this);
}

TNoeud::~TNoeud() {
  delete VariableParDefaut;
  while (!Variables.empty()) delete Variables.back();  // each leaves the list
  for (TPage* page : Pages) delete page;
  for (TListe* liste : Listes) delete liste;
}

void TNoeud::Initialiser() {
  TCustomNoeud::Initialiser();
  ChargerDefinitions();

  // Some device types tell their identification word at a fixed address.
  bool modem = Drapeaux & DRAPEAU_MODEM;
  std::string adresse;
  if (NomCommencePar("ZRT") || NomCommencePar("ZRW") || NomCommencePar("ZRV"))
    adresse = modem ? "F876" : "F870";
  else if (NomCommencePar("ZRN") || NomCommencePar("ZRK"))
    adresse = modem ? "F8C6" : "F8C0";
  if (!adresse.empty()) {
    // Example: a ZRT without the modem flag sends STX "20F870" ETX.
    auto* requete = new TRDetection(this, std::string(1, STX) + "20" + adresse + ETX,
                                    [this](TCustomNoeud* n, TRequete* r) { IdentificationLue(n, r); });
    requete->Essais = 5;
    AjouterRequete(requete);
  }
}

void TNoeud::IdentificationLue(TCustomNoeud*, TRequete* requete) {
  // The four characters between the first and the last arrive low byte first, so "3412" yields
  // "1234". Any other answer keeps the inherited word, and the request is freed in every case.
  if (requete->Statut == reAucune && requete->Reponse.size() == 6) {
    // The device sends the word low byte first.
    Identification = requete->Reponse.substr(3, 2) + requete->Reponse.substr(1, 2);
  }
  LibererRequete(requete);
}

TListe* TNoeud::Liste(const std::string& nom) {
  for (TListe* liste : Listes)
    if (SameText(liste->Nom, nom)) return liste;
  // An unknown name creates a new, empty list, so the result is never null.
  Listes.push_back(new TListe(nom));
  return Listes.back();
}

void TNoeud::ChargerDefinitions() {
  TKalder* racine = Racine();
  if (!racine) return;

  std::string fichier;
  for (int i = 0; i < racine->Identifications.Count(); ++i) {
    std::string cle = racine->Identifications.Names(i);
    // The first key that matches the name fixes the type. The file path is the root's folder
    // followed by that entry's value.
    if (MemeIdentification(cle, Nom)) {
      TypeNoeud = cle;
      fichier = racine->Repertoire + racine->Identifications.ValueFromIndex(i);
      break;
    }
  }
  if (TypeNoeud.empty()) {
    racine->Erreurs.Add(Format(MessageTraduit(1), {Nom}));
    return;
  }
  if (!FichierLangue(fichier)) {
    racine->Erreurs.Add(Format(MessageTraduit(0), {fichier}));
    return;
  }
  ChargerDefinition(std::make_unique<TKqdFile>(fichier));
}

void TNoeud::ChargerDefinition(std::unique_ptr<TKqdFile> definition) {
  TKalder* racine = Racine();
  Definition = std::move(definition);
  const std::string& fichier = Definition->FileName();
  TStringList sections;
  Definition->ReadSections(sections);
  if (sections.Count() == 0) {
    racine->Erreurs.Add(Format("Format du fichier \"%s\" incorrect", {fichier}));
    return;
  }

  EcrAdr16 = Definition->ReadInteger("Kalder", "EcrAdr16", 0) != 0;
  Reinit = Definition->ReadInteger("Kalder", "Reinit", 0) != 0;
  Texte = Definition->ReadString("Kalder", "Texte", "");
  Defaut = Definition->ReadString("Kalder", "Defaut", "");
  // Example: "FF" becomes "0FF". The value then starts with a digit, which is the test
  // TrouverVariable and VariableOuAdresse use to tell an address from a name.
  if (!Defaut.empty() && Defaut[0] >= 'A' && Defaut[0] <= 'F') Defaut.insert(0, "0");

  std::vector<ErreurLigne> erreurs;
  TStringList lignes;
  Definition->ReadSectionValues("Pages", lignes);
  for (const std::string& ligne : lignes) {
    try {
      std::string texte = UpperCase(Trim(ligne));
      std::vector<std::string> champs;
      size_t debut = 0;
      // Splitting on both ',' and '=' gives four fields, name=first,last,rights. The pass at i ==
      // size closes the last field.
      for (size_t i = 0; i <= texte.size(); ++i) {
        if (i == texte.size() || texte[i] == ',' || texte[i] == '=') {
          champs.push_back(texte.substr(debut, i - debut));
          debut = i + 1;
        }
      }
      if (champs.size() != 4) throw ECreationPage("Format de la ligne incorrect");
      uint8_t droits = 0;
      TexteVersDroits(champs[3], droits);
      int32_t premier = TexteVersAdresse(champs[1]), dernier = TexteVersAdresse(champs[2]);
      // Pages hold whole bytes: a bit number would shift every byte read into it.
      if (premier % 8 != 0 || dernier % 8 != 0) throw ECreationPage("Format de la ligne incorrect");
      Pages.push_back(new TPage(this, champs[0], premier, dernier, droits));
    } catch (const std::exception& e) {
      // A bad line is kept with its reason while the other lines still load. All problems are
      // reported together below.
      erreurs.push_back({ligne, e.what()});
    }
  }

  // Pages come first because each variable is checked for a page as soon as it is created, and is
  // dropped without one.
  Definition->ReadSectionValues("Variables", lignes);
  for (const std::string& ligne : lignes) {
    try {
      TVariable* variable = CreerVariable(this, ligne);
      if (!variable->Page) delete variable;  // outside every page: not this device's
    } catch (const std::exception& e) {
      erreurs.push_back({ligne, e.what()});
    }
  }

  // TrouverVariable's binary search needs this order. The sort is stable, so among variables at
  // the same address the one declared first is found.
  std::stable_sort(Variables.begin(), Variables.end(),
                   [](const TVariable* a, const TVariable* b) { return a->BitAdresse < b->BitAdresse; });
  for (TPage* page : Pages) page->CalculerMasque();
  for (TListe* liste : Listes) liste->Charger(Definition.get(), racine->Config.get());

  if (!erreurs.empty()) {
    TStringList brutes;
    Definition->GetStrings(brutes);
    std::string nomCourt = ExtractFileName(fichier);
    for (const ErreurLigne& erreur : erreurs) {
      std::string numero;
      // The search runs from the end, so the last matching raw line gives the one-based number.
      // The number stays empty when no raw line matches.
      for (int i = brutes.Count(); i-- > 0;) {
        if (SameText(LigneNormalisee(brutes[i]), erreur.ligne)) {
          numero = IntToStr(i + 1);
          break;
        }
      }
      racine->Erreurs.Add(
          Format("Fichier \"%s\", Ligne %s, %s : %s", {nomCourt, numero, erreur.message, erreur.ligne}));
    }
  }
  CalculerAdresseAffichee();
}

void TNoeud::CalculerAdresseAffichee() {
  AdresseAffichee.clear();
  bool typeTransmetteur = SameText(TypeNoeud, "ZRT") || SameText(TypeNoeud, "ZRK") || SameText(TypeNoeud, "ZRN");
  // Example: a transmitter named with 30 characters shows characters 19 to 26. A name of 26
  // characters or fewer shows nothing.
  if (typeTransmetteur && Nom.size() >= 27) AdresseAffichee = Nom.substr(19, 8);
}

TVariable* TNoeud::TrouverVariable(const std::string& cle) {
  if (cle.empty() || Variables.empty()) return nullptr;
  if (!CommenceParChiffre(cle)) {
    for (TVariable* v : Variables)
      if (SameText(v->Nom(), cle)) return v;
    return nullptr;
  }
  std::optional<int32_t> adresse = AdresseDuTexte(cle);
  if (!adresse) return nullptr;
  const int32_t bit = *adresse;
  // This lands on the first variable at or after the bit. Example: a 16-bit variable at 64, the
  // next at 96. Bit 72 lands on 96, but since 72 < 64 + 16 the variable at 64 is returned. Only
  // the variable just before is tried.
  auto it = std::lower_bound(Variables.begin(), Variables.end(), bit,
                             [](const TVariable* v, int32_t b) { return v->BitAdresse < b; });
  if (it != Variables.end() && (*it)->BitAdresse == bit) return *it;
  if (it != Variables.begin()) {
    TVariable* avant = *(it - 1);
    if (bit < avant->BitAdresse + avant->NbBits()) return avant;
  }
  return nullptr;
}

TVariable* TNoeud::VariableOuAdresse(const std::string& cle) {
  if (TVariable* v = TrouverVariable(cle)) return v;
  if (!CommenceParChiffre(cle)) throw EVariableAbsent(cle);
  // Since this object is shared, what it returns stays valid only until the next lookup that falls
  // back on it.
  VariableParDefaut->SetBitAdresse(TexteVersAdresse(cle));
  return VariableParDefaut;
}

std::string TNoeud::LireTexte(const std::string& cle) { return VariableOuAdresse(cle)->GetTexte(); }
std::string TNoeud::LireAffichage(const std::string& cle) { return VariableOuAdresse(cle)->GetAffichage(); }
std::string TNoeud::LireBuffer(const std::string& cle) { return VariableOuAdresse(cle)->GetBuffer(); }
void TNoeud::EcrireTexte(const std::string& cle, const std::string& texte) { VariableOuAdresse(cle)->SetTexte(texte); }
bool TNoeud::Vaut(const std::string& cle, const std::string& texte) { return VariableOuAdresse(cle)->Vaut(texte); }
void TNoeud::EcrireBuffer(const std::string& cle, const std::string& buffer) {
  VariableOuAdresse(cle)->SetBuffer(buffer);
}

TStringList& TNoeud::Hints() {
  // The list is read once and cached, even when it is empty because there is no definition.
  if (ListeHints) return *ListeHints;
  ListeHints = std::make_unique<TStringList>();
  if (!Definition) return *ListeHints;
  Definition->ReadSectionValues("Hints", *ListeHints);
  // A second hints file named in the Kalder section, under the root's folder, adds its lines after
  // the node's own.
  std::string autre = Definition->ReadString("Kalder", "Hints", "");
  if (!autre.empty() && Racine()) {
    std::string chemin = Racine()->Repertoire + autre;
    if (FichierLangue(chemin)) {
      TKqdFile fichier(chemin);
      TStringList lignes;
      fichier.ReadSectionValues("Hints", lignes);
      ListeHints->AddStrings(lignes);
    }
  }
  return *ListeHints;
}

void TNoeud::Lister(TStringList& liste, int32_t debut, int32_t fin, bool developper) {
  auto ligne = [&](int32_t adresse, const std::string& nom, const std::string& valeur, const std::string& type) {
    liste.Add(Cadrer(AdresseVersTexte(adresse), 8) + "|" + Cadrer(nom, 12) + "|" + Cadrer(valeur, 30) + "|" +
              Cadrer(type, 3));
  };
  int32_t curseur = debut;
  auto octetsLibres = [&](int32_t limite) {
    // The cursor rounds up to a whole byte, so 13 becomes 16. Bytes are listed up to, but not
    // including, the byte that holds limite.
    curseur = (curseur + 7) & ~7;
    while (curseur / 8 < limite / 8) {
      if (AdresseDisponible(curseur)) {
        VariableParDefaut->SetBitAdresse(curseur);
        // A byte between pages has nothing to show.
        if (VariableParDefaut->Page) ligne(curseur, "", VariableParDefaut->GetAffichage(), "H8");
      }
      curseur += 8;
    }
  };
  for (TVariable* v : Variables) {
    // Variables outside [debut, fin] are skipped and leave the cursor where it is.
    if (v->BitAdresse < debut || v->BitAdresse > fin) continue;
    octetsLibres(v->BitAdresse);
    if (AdresseDisponible(v->BitAdresse)) {
      std::string type = std::string(1, v->Base()) + IntToStr(v->NbBits());
      if (auto* binaire = dynamic_cast<TVariableBinaire*>(v)) {
        if (developper) {
          ligne(v->BitAdresse, "-" + v->Nom(), v->GetTexte(), type);
          for (int k = 0; k < binaire->NbBits(); ++k) {
            if (!binaire->Nommes[size_t(k)]) continue;
            int32_t bit = v->BitAdresse + k;
            TPage* page = nullptr;
            for (TPage* p : Pages)
              if (p->Contient(bit, 1)) page = p;
            if (!page) throw EVariableSansPage(AdresseVersTexte(bit));
            ligne(bit, " " + binaire->Noms[k], page->GetBit(bit) ? "1" : "0", "B1");
          }
        } else {
          ligne(v->BitAdresse, "+" + v->Nom(), v->GetAffichage(), type);
        }
      } else {
        ligne(v->BitAdresse, v->Nom(), ValeurListee(*v), type);
      }
    }
    // The next gap starts after this variable, whether or not it was listed.
    curseur = v->BitAdresse + v->NbBits();
  }
  // Using fin + 8 makes the byte that holds fin the last one listed.
  octetsLibres(fin + 8);
}
