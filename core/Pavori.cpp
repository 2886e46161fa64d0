#include "Pavori.h"

#include <algorithm>
#include <cctype>

#include "core/Detection.h"
#include "core/Kalder.h"
#include "core/Lorim.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

// Which board serves which controller bytes, and where they lie on the board.
struct FenetresCarte {
  int32_t premierOctet;
  int32_t dernierOctet;
  int carte;
  int32_t premierOctetCarte;
};
// Assigned in this order; controller bytes 0x700-0x7FF and from 0xB00 on
// have no board.
constexpr FenetresCarte kDisposition[] = {
    {0x000, 0x3FF, 0, 0x400}, {0x400, 0x4FF, 3, 0x300}, {0x500, 0x5FF, 4, 0x300},  {0x600, 0x6FF, 5, 0xF800},
    {0x800, 0x8FF, 1, 0x300}, {0x900, 0x9FF, 2, 0x300}, {0xA00, 0xAFF, 6, 0x300},
};

const std::string kCourbe = std::string(1, STX) + "90" + ETX;

// Nothing is to go out while an exchange holds the line anywhere above: the
// envelope's side effects would disturb the answer being collected.
bool LigneLibre(const TCustomNoeud* noeud) {
  for (; noeud; noeud = noeud->Parent)
    if (noeud->Detenteur) return false;
  return true;
}

}  // namespace

// ------------------------------------------------------------------- TPavori

TPavori::TPavori(TComponent* owner, TCustomNoeud* parent, const std::string& identification, int32_t adresse)
    : TNoeud(owner, parent, "Pavori", adresse), IdentificationPavori(identification) {
  TimeOut1Enfants = TimeOut2Enfants = 500;
  Fenetres.fill(PAVORI_SANS_CARTE);
  ClasseLecture = [](TComponent* o, TCustomNoeud* n, int32_t premier, int32_t dernier, TRequeteTerminee fin) {
    return new TRequeteLecturePavori(o, n, premier, dernier, std::move(fin));
  };
  ClasseEcriture = [](TComponent* o, TCustomNoeud* n, int32_t premier, int32_t dernier, bool modifies,
                      TRequeteTerminee fin) {
    return new TRequeteEcriturePavori(o, n, premier, dernier, modifies, std::move(fin));
  };
}

void TPavori::Initialiser() {
  TNoeud::Initialiser();
  AjouterRequete(new TRDPavori(this));
}

int TPavori::CarteDe(int32_t bit) const {
  if (bit < 0 || bit / PAVORI_BITS_FENETRE >= PAVORI_NB_FENETRES) return -1;
  uint8_t carte = Fenetres[size_t(bit / PAVORI_BITS_FENETRE)];
  if (carte >= PAVORI_NB_CARTES || !Cartes[carte]) return -1;
  return carte;
}

bool TPavori::AdresseDisponible(int32_t bit) { return CarteDe(bit) >= 0; }

bool TPavori::Emettre(TCustomNoeud* source, const std::string& trame) {
  if (!LigneLibre(this)) return false;
  // Whatever goes out now is answered afresh; a curve left running before
  // must not capture the answers of the next frames.
  Tampon.Vider();
  Brut = trame == kCourbe ? source : nullptr;
  std::string envoi = trame;
  if (trame.find(SOH) == std::string::npos && trame.size() >= 2) {
    int carte = source->Adresse >= 0 && source->Adresse < PAVORI_NB_CARTES ? source->Adresse : 0;
    envoi = std::string(1, SOH) + ChiffreHexa(carte) + trame.substr(1, trame.size() - 2) + ETX;
  }
  return TNoeud::Emettre(source, envoi);
}

bool TPavori::Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) {
  if (destination) return TNoeud::Recevoir(source, destination, donnees, erreur);
  // A time-out, whole or partial, is the waiting exchange's to count.
  if (erreur != 0) return TNoeud::Recevoir(source, Detenteur ? Detenteur : this, donnees, erreur);
  if (Brut) return TNoeud::Recevoir(source, Brut, donnees, 0);

  // Several exchanges may end within one chunk: any of them frees the line above.
  bool fini = false;
  for (char c : donnees) {
    if (c == NAK) {
      if (TNoeud::Recevoir(source, Detenteur ? Detenteur : this, "", reTimeOut1)) fini = true;
      continue;
    }
    std::string trame;
    if (!Tampon.Ajouter(c, trame) || trame.size() <= 3) continue;
    int carte = ValeurHexaSansCasse(trame[1]);
    if (carte < 0) continue;  // not a board digit: line noise
    std::string reponse = std::string(1, STX) + trame.substr(2);
    // The controller's own requests (scan, merged reads and writes) go to
    // the boards too: their answers are the controller's while it waits.
    TCustomNoeud* cible = Cartes[size_t(carte)] && !EnAttente() ? Cartes[size_t(carte)] : this;
    if (TNoeud::Recevoir(source, cible, reponse, 0)) fini = true;
  }
  return fini;
}

TNoeud* TPavori::AjouterCarte(int carte, const std::string& nom) {
  if (carte < 0 || carte >= PAVORI_NB_CARTES || Cartes[size_t(carte)]) return nullptr;
  auto* noeud = CreerNoeud<TNoeud>(Racine(), this, nom, carte);
  Cartes[size_t(carte)] = noeud;
  // The board that answered the controller's identification heads the list.
  if (nom == IdentificationPavori) Enfants.insert(Enfants.begin(), noeud);
  else AjouterEnfant(noeud);
  return noeud;
}

void TPavori::DetectionTerminee() {
  TNoeud::DetectionTerminee();
  if (NbEnfants() == 0 && Parent && Parent->NbEnfants() > 1) {
    // No board answered: the plain device node the scan left beside the
    // controller takes its place.
    TKalder* racine = Racine();
    Annuler();
    if (racine) racine->Notifier(this, evNoeudDetruit, Nom);
    delete this;  // leaves its parent's list, line holder and cursor
    return;
  }
  ConstruireFenetres();
}

void TPavori::ConstruireFenetres() {
  if (fenetresFaites_) return;
  fenetresFaites_ = true;
  Fenetres.fill(PAVORI_SANS_CARTE);
  for (const FenetresCarte& f : kDisposition) {
    for (int32_t w = f.premierOctet / 256; w <= f.dernierOctet / 256; ++w) Fenetres[size_t(w)] = uint8_t(f.carte);
    TNoeud* carte = Cartes[size_t(f.carte)];
    if (!carte) continue;
    Decalages[size_t(f.carte)] = f.premierOctetCarte - f.premierOctet;
    if (!carte->Definition) continue;

    // The board's variables of that range, moved into the controller's range.
    int32_t dernierOctetCarte = f.premierOctetCarte + f.dernierOctet - f.premierOctet;
    TStringList lignes;
    carte->Definition->ReadSectionValues("Variables", lignes);
    size_t listesAvant = Listes.size();
    for (int i = 0; i < lignes.Count(); ++i) {
      std::optional<int32_t> adresse = AdresseDuTexte(lignes.Names(i));
      if (!adresse) continue;  // the board's own loading reported the line
      const int32_t bit = *adresse;
      if (bit / 8 < f.premierOctetCarte || bit / 8 > dernierOctetCarte) continue;
      int32_t deplace = bit - f.premierOctetCarte * 8 + f.premierOctet * 8;
      try {
        TVariable* variable = CreerVariable(this, AdresseVersTexte(deplace) + "=" + lignes.ValueFromIndex(i));
        if (!variable->Page) delete variable;
      } catch (const std::exception&) {
        // Already reported by the board's own loading.
      }
    }
    for (size_t i = listesAvant; i < Listes.size(); ++i)
      Listes[i]->Charger(carte->Definition.get(), Racine() ? Racine()->Config.get() : nullptr);
  }
  std::stable_sort(Variables.begin(), Variables.end(),
                   [](const TVariable* a, const TVariable* b) { return a->BitAdresse < b->BitAdresse; });
  for (TPage* page : Pages) page->CalculerMasque();
}

// ------------------------------------------------------------ reads, writes

void TRequeteLecturePavori::FaireCommande() {
  auto* pavori = dynamic_cast<TPavori*>(Noeud());
  while (pavori && BitCourant <= DernierBit && !pavori->AdresseDisponible(BitCourant))
    BitCourant = FenetreSuivante(BitCourant);
  if (!pavori || BitCourant > DernierBit) {
    // Only the state: whoever asked for the frame completes the request.
    Etat = ETAT_TERMINE;
    return;
  }
  int carte = pavori->CarteDe(BitCourant);
  uint32_t adresse = uint32_t(pavori->Decalages[size_t(carte)] + BitCourant / 8) & 0xFFFF;
  std::string commande = "20";
  NbOctetsAttendus = 2;
  if (DernierBit - BitCourant > 48) {
    commande = "30";
    NbOctetsAttendus = 16;
  }
  SetCommande(std::string(1, SOH) + ChiffreHexa(carte) + commande + IntToHex(adresse, 4) + ETX);
}

bool TRequeteLecturePavori::Traiter(TCustomNoeud* noeud) {
  auto* pavori = dynamic_cast<TPavori*>(Noeud());
  if (Statut == reAucune) {
    // A 16-byte answer near the end of a window must not spill into the
    // next window, which belongs to another board.
    ReponseBinaire();
    size_t reste = size_t(256 - (BitCourant / 8) % 256);
    if (ReponseDecodee.size() > reste) ReponseDecodee.resize(reste);
  } else if (Statut == reTimeOut1 && pavori && !pavori->AdresseDisponible(BitCourant)) {
    Statut = reAucune;
    Reponse.clear();  // the previous frame's answer is not this one's
    ReponseDecodee.clear();
  }
  if (TRequeteLecture::Traiter(noeud)) return true;
  if (Etat != ETAT_TERMINE) return false;
  Achever(noeud);  // nothing left to read in the windows that remain
  return true;
}

void TRequeteEcriturePavori::FaireCommande() {
  NbOctetsAttendus = 0;
  auto* pavori = dynamic_cast<TPavori*>(Noeud());
  if (!pavori) {
    Etat = ETAT_TERMINE;
    return;
  }
  for (;;) {
    while (BitCourant <= DernierBit && !pavori->AdresseDisponible(BitCourant)) BitCourant = FenetreSuivante(BitCourant);
    if (!ProchainOctet()) {
      Etat = ETAT_TERMINE;
      return;
    }
    if (pavori->AdresseDisponible(BitCourant)) break;
  }
  int carte = pavori->CarteDe(BitCourant);
  uint32_t adresse = uint32_t(pavori->Decalages[size_t(carte)] + BitCourant / 8) & 0xFFFF;
  std::string corps;
  if (pavori->EcrAdr16) {
    uint32_t somme = ((adresse >> 8) + adresse + Valeur) & 0xFF;
    corps = IntToHex(adresse, 4) + IntToHex(Valeur, 2) + IntToHex(somme, 2);
  } else {
    // Without 16-bit writes the boards take the short form: the low byte of
    // the address within their parameter page.
    corps = IntToHex(adresse & 0xFF, 2) + IntToHex(Valeur, 2);
  }
  SetCommande(std::string(1, SOH) + ChiffreHexa(carte) + "80" + corps + ETX);
}

bool TRequeteEcriturePavori::Traiter(TCustomNoeud* noeud) {
  if (TRequeteEcriture::Traiter(noeud)) return true;
  if (Etat != ETAT_TERMINE) return false;
  Achever(noeud);
  return true;
}

// ---------------------------------------------------------------- TRDPavori

TRDPavori::TRDPavori(TPavori* pavori) : TRDetection(pavori, "", nullptr), pavori_(pavori) {
  Essais = 2;
  std::string cartes = pavori->Racine() ? pavori->Racine()->PavoriIdV : std::string(",");
  if (cartes.empty()) cartes = "0,1,2,3,4,5,6,7";
  if (cartes.back() != ',') cartes += ',';
  liste_ = "F," + cartes;
  CarteSuivante();
  Sonder();
}

bool TRDPavori::CarteSuivante() {
  while (position_ < liste_.size()) {
    size_t virgule = liste_.find(',', position_);
    if (virgule == std::string::npos) virgule = liste_.size();
    std::string element = Trim(liste_.substr(position_, virgule - position_));
    position_ = virgule + 1;
    if (element.empty()) continue;
    int carte = ValeurHexaSansCasse(element[0]);
    // A board that is no hex digit cannot be addressed; one already probed
    // is not probed again.
    if (carte < 0 || (sondees_ >> carte) & 1) continue;
    sondees_ |= uint16_t(1u << carte);
    carte_ = carte;
    return true;
  }
  return false;
}

void TRDPavori::Sonder() {
  Reponse.clear();
  SetCommande(std::string(1, SOH) + ChiffreHexa(carte_) + "50" + ETX);
}

bool TRDPavori::Traiter(TCustomNoeud*) {
  if (Statut == reNoeudDetruit) {
    delete this;
    return true;
  }
  if (Statut == reAucune && Reponse.size() >= 3) pavori_->AjouterCarte(carte_, Reponse.substr(1, Reponse.size() - 2));
  if (CarteSuivante()) {
    Sonder();
    return false;
  }
  TCustomNoeud* parent = pavori_->Parent;
  if (pavori_->NbEnfants() == 0 && parent && !dynamic_cast<TLorim*>(parent)) {
    // No board: the device that answered is a plain one after all.
    auto* noeud = CreerNoeud<TNoeud>(pavori_->Racine(), parent, pavori_->IdentificationPavori, 0);
    parent->AjouterEnfant(noeud);
  }
  Etat = ETAT_TERMINE;
  delete this;
  return true;
}
