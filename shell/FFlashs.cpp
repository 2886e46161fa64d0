/*
 * Runs a device's program update as a chain of frames, each sent and then answered.
 * btProgrammerClick reads the SAM file into blocks, asks for confirmation, and starts the state
 * machine in Avancer. Avancer builds each frame and hands it to Envoyer, which loads it into the
 * one reused request and posts WM_ENVOYER so that WndProc queues it on the node from the message
 * loop. Each completion comes back through Programmer, which turns a failed status into an end
 * state and passes the answer back to Avancer. Terminer and Interrompre reset the state to 0.
 * While the abandon question is open, Dire keeps the final message in fin_ and FormCloseQuery
 * shows it afterwards.
 */
#include "shell/FFlashs.h"

#include <algorithm>
#include <cctype>

#include "core/Noeud.h"
#include "core/Noeuds.h"
#include "core/Requetes.h"
#include "core/Traductions.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Timers.h"
#include "shell/TramesFlash.h"
#include "ui/Placement.h"
#include "ui/TraductionsFormes.h"

// Scales the elapsed time by the ratio of bytes left to bytes sent. For example, 30000 left, 10000
// sent and 20000 ms elapsed give 30000 × 20000 / 10000 / 1000 = 60 s, which reads "1 mn, 0 s".
std::string TexteTempsRestant(int64_t restants, int64_t envoyes, int64_t ecouleMs) {
  if (envoyes <= 0 || ecouleMs <= 3000) return "";
  int64_t secondes = restants * ecouleMs / envoyes / 1000;
  return Format("%d mn, %d s", {secondes / 60, secondes % 60});
}

bool ConfirmerAbandonMiseAJour(TForm* fenetre, const std::function<bool()>& enCours) {
  std::string question = TraduireTexte(
      "TFFlash", "MsgAbandonner",
      "La mise à jour est en cours : le programme de l'appareil est effacé et le nouveau n'est écrit qu'en "
      "partie.\nSi vous abandonnez, l'appareil reste sans programme complet et ne fonctionne plus jusqu'à une "
      "nouvelle programmation.\n\nAbandonner la mise à jour ?");
  // Keeps `fenetre` alive while the modal question runs and messages are still dispatched.
  TForm::TReleaseHold attente(fenetre);
  // The lambda is the closing condition: as soon as `enCours` reports false, the question goes
  // away with no "Oui", so the result is false.
  return MessageDlgUntil(fenetre, question, mtConfirmation, mbYes | mbNo, mbNo, [&] { return !enCours(); }) ==
         mrYes;
}

namespace {

// The device's type: the key of the identification it answered to ("Orve"
// for "Orve-V02 16/01/2003"); empty for a device of no known type.
std::string TypeNoeud(const TCustomNoeud* noeud) {
  // Nodes that are not a TNoeud have no type, so the result is an empty string.
  auto* appareil = dynamic_cast<const TNoeud*>(noeud);
  return appareil ? appareil->TypeNoeud : std::string();
}

// The type as the question names it, with the whole identification when
// that says more: « Orve » (Orve-V02 16/01/2003).
std::string TypeAppareil(const TCustomNoeud* noeud) {
  std::string type = "« " + TypeNoeud(noeud) + " »";
  // When the name is the type itself (compared with SameText), the parenthesised name is left out
  // so the type is not said twice.
  return SameText(TypeNoeud(noeud), noeud->Nom) ? type : type + " (" + noeud->Nom + ")";
}

// Whether the equipment line of a SAM file names the device's type, as a
// word, in any case ("Orve" in "Carte Orve V3"). A device of no known type:
// nothing to compare the line with.
bool PourAppareil(const std::string& equipement, const TCustomNoeud* noeud) {
  std::string type = TypeNoeud(noeud);
  // With nothing to compare, the file is taken as matching, so no warning is added.
  if (type.empty()) return true;
  std::string ligne = UpperCase(equipement);
  std::string mot = UpperCase(type);
  auto lettre = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // Searching again from p + 1 tries every occurrence. "ORVE" inside "ORVEX" is rejected because
  // the next character is a letter, and the loop then looks for a later, standalone occurrence.
  for (size_t p = ligne.find(mot); p != std::string::npos; p = ligne.find(mot, p + 1)) {
    size_t fin = p + mot.size();
    // A hit counts only when the characters on both sides are not letters or digits, or are the
    // ends of the line.
    if ((p == 0 || !lettre(ligne[p - 1])) && (fin == ligne.size() || !lettre(ligne[fin]))) return true;
  }
  return false;
}

// Shared by the FLASH_ERREUR end and by Interrompre, which inserts its reason into the first line.
std::string MessageErreur() {
  return TraduireTexte("TFFlash", "MsgErreur",
                       "Erreur de programmation\nLe programme original a été effacé et le système ne fonctionne "
                       "plus.\nVous devez essayer à nouveau la programmation!");
}

}  // namespace

TFFlash::TFFlash(TComponent* owner) : TForm(owner) {
  DefineMethod("btParcourirClick", TNotifyEvent([this](TComponent* s) { btParcourirClick(s); }));
  DefineMethod("btProgrammerClick", TNotifyEvent([this](TComponent* s) { btProgrammerClick(s); }));
  DefineMethod("btAbandonClick", TNotifyEvent([this](TComponent* s) { btAbandonClick(s); }));
  DefineMethod("edFichierChange", TNotifyEvent([this](TComponent* s) { edFichierChange(s); }));
  LoadFormFromResource("FFlash.dfm", this);
  edFichier = FormComponent<TEdit>(this, "edFichier");
  btParcourir = FormComponent<TButton>(this, "btParcourir");
  btProgrammer = FormComponent<TButton>(this, "btProgrammer");
  btAbandon = FormComponent<TButton>(this, "btAbandon");
  lbEquipement = FormComponent<TLabel>(this, "lbEquipement");
  ProgressBar = FormComponent<TProgressBar>(this, "ProgressBar");
  lbTemps = FormComponent<TLabel>(this, "lbTemps");
  lbReussi = FormComponent<TLabel>(this, "lbReussi");
  OpenDialog = FormComponent<TOpenDialog>(this, "OpenDialog");
  TraduireForme(this);
  // Every close goes through FormCloseQuery, including Close calls made by the code itself.
  OnCloseQuery = [this](TComponent*, bool& fermer) { FormCloseQuery(fermer); };

  // This single request carries every frame of an update. Its completion handler receives the node
  // and the request, and Programmer reads both.
  requete_ = new TRequete(this, "", [this](TCustomNoeud* n, TRequete* r) { Programmer(n, r); });
  requete_->TimeOut1 = 2000;
  requete_->TimeOut2 = 2000;
}

TFFlash::~TFFlash() { LibererRequete(requete_); }

TForm* CreerFFlash(TComponent* owner) { return new TFFlash(owner); }

// WM_USER + 256 carries the target node in LParam. It sets the device that the next update is
// aimed at, then shows the window.
void TFFlash::WndProc(TMessage& message) {
  if (message.Msg == WM_USER + 256) {
    noeud_ = reinterpret_cast<TCustomNoeud*>(message.LParam);
    Show();
    return;
  }
  // Posted by Programmer when the node disappears mid-update. The interruption runs here, outside
  // the tree's own cancelling.
  if (message.Msg == WM_APPAREIL_PARTI) {
    Interrompre(TraduireTexte("TFFlash", "MsgAppareilParti", "l'appareil a quitté la ligne"));
    Close();
    return;
  }
  if (message.Msg == WM_ENVOYER) {
    // After Interrompre or a departed device, noeud_ is null, so a frame already posted is simply
    // dropped.
    if (!noeud_) return;
    // Resets the reused request so that it can be queued again for its new frame.
    requete_->Etat = ETAT_CREE;
    try {
      noeud_->AjouterRequete(requete_);
    } catch (const std::exception&) {
      // A full queue: the frame never left, the update cannot go on.
      etat_ = FLASH_ERREUR;
      Avancer("");
    }
    return;
  }
  TForm::WndProc(message);
}

void TFFlash::btParcourirClick(TComponent*) {
  if (!OpenDialog->Execute()) return;
  edFichier->SetText(OpenDialog->FileName);
  edFichierChange(edFichier);
}

void TFFlash::edFichierChange(TComponent*) {
  // etat_ is 0 only when no update is running, because Terminer and Interrompre both set it back
  // to 0.
  btProgrammer->SetEnabled(etat_ == 0 && FileExists(edFichier->Text()));
}

void TFFlash::btAbandonClick(TComponent*) { Close(); }

void TFFlash::FormCloseQuery(bool& fermer) {
  if (!EnCours()) return;
  // While this is true, Dire keeps any end message in fin_ instead of opening a second box, and
  // Terminer leaves the closing to this query.
  abandonDemande_ = true;
  fermer = ConfirmerAbandonMiseAJour(this, [this] { return EnCours(); });
  abandonDemande_ = false;
  if (fin_) {
    // The update ended while asked: told as it ended, and the window goes.
    auto [message, type] = std::move(*fin_);
    fin_.reset();
    Dire(message, type);
    fermer = true;
    return;
  }
  // Only a confirmed abandon of a run that is still going stops it. Interrompre sets etat_ to 0,
  // so later answers are ignored.
  if (fermer) Interrompre(TraduireTexte("TFFlash", "MsgAbandon", "mise à jour abandonnée"));
}

void TFFlash::btProgrammerClick(TComponent*) {
  // Disabled for the whole run. It comes back only through edFichierChange or the early-return
  // paths below.
  btProgrammer->SetEnabled(false);
  {
    TWaitCursor attente;
    try {
      LireFichierSam(edFichier->Text(), options_, equipement_, blocs_);
    } catch (const std::exception& e) {
      // Cleared so that no blocks from a partial read can be programmed.
      blocs_.clear();
      CenteredMessageDlg(e.what(), mtError, mbOK, this, 0);
      btProgrammer->SetEnabled(true);
      return;
    }
  }
  lbEquipement->SetCaption(equipement_);
  // Erasing a device's program is for good: the user sees which equipment
  // the file is for before the first frame leaves, and Enter erases nothing.
  std::string question = TraduireTexte("TFFlash", "MsgConfirmer",
                                       "Ce fichier est destiné à :\n%s\n\nLe programme de l'appareil va être "
                                       "effacé puis remplacé.\nVoulez-vous continuer ?");
  std::string destination = equipement_;
  // The warning is added only when a target node is known and the equipment line does not name its
  // type as a word.
  if (noeud_ && !PourAppareil(equipement_, noeud_))
    destination += "\n\n" + ReplaceAll(TraduireTexte("TFFlash", "MsgAutreAppareil",
                                                      "Attention : cette ligne ne nomme pas l'appareil connecté, "
                                                      "de type %s. Ce fichier est peut-être destiné à un autre "
                                                      "appareil."),
                                        "%s", TypeAppareil(noeud_));
  // Cancel is the default button. Anything other than OK gives control back with the button
  // enabled again.
  if (CenteredMessageDlg(ReplaceAll(question, "%s", destination), mtConfirmation, mbOKCancel, this, 0, mbCancel) !=
      mrOk) {
    btProgrammer->SetEnabled(true);
    return;
  }
  // Starts from the first block. FLASH_DEBUT sends the start frame and sets up the progress
  // counters.
  bloc_ = 0;
  etat_ = FLASH_DEBUT;
  Avancer("");
}

void TFFlash::Programmer(TCustomNoeud* noeud, TRequete* requete) {
  // A null node or reNoeudDetruit means the device left the tree. noeud_ is cleared first so that
  // no further frame is queued on it.
  if (!noeud || requete->Statut == reNoeudDetruit) {
    // The device went away: there is nobody left to update. Told from the
    // message loop, not from inside the tree's cancelling.
    noeud_ = nullptr;
    if (EnCours())
      PostMessage(Handle(), WM_APPAREIL_PARTI, 0, 0);
    else
      Close();
    return;
  }
  // An answer that comes once the update has ended (interrupted) is nobody's.
  if (!EnCours()) return;
  if (requete->Statut != reAucune)
    etat_ = requete->Statut == reTimeOut1 && debutEnvoye_ ? FLASH_VERSION : FLASH_ERREUR;
  Avancer(requete->Reponse);
}

bool TFFlash::Accepte(const std::string& reponse) const {
  // An answer is accepted when it is the expected checksum as two hex digits, for example "3A" for
  // 0x3A, or when it is "0".
  return ReponseFlashEst(reponse, IntToHex(attendu_, 2)) || ReponseFlashEst(reponse, "0");
}

void TFFlash::Envoyer(const std::string& trame) {
  // Records whether this frame is the start frame, so that Programmer can tell a timeout on it
  // apart from any other timeout.
  debutEnvoye_ = trame == TrameDebutFlash(options_);
  requete_->SetCommande(trame);
  PostMessage(Handle(), WM_ENVOYER, 0, 0);
}

// A `continue` goes through the switch again with the same answer under the new state. A `return`
// waits for the next completion. The answer passed to a state is the device's reply to the frame
// sent before it.
void TFFlash::Avancer(const std::string& reponse) {
  for (;;) {
    switch (etat_) {
      case FLASH_DEBUT:
        adresse_ = 0;
        etat_ = FLASH_PRET;
        // etat_ is already FLASH_PRET, so the answer to the start frame is judged by the PRET
        // state.
        Envoyer(TrameDebutFlash(options_));
        total_ = 0;
        for (const TBlocSam& b : blocs_) total_ += int64_t(b.Octets.size());
        envoyes_ = 0;
        // The maximum is at least 1, so a file with no bytes still gives a valid range.
        ProgressBar->SetMax(int(std::max<int64_t>(total_, 1)));
        ProgressBar->SetPosition(0);
        debutMs_ = -1;
        return;
      case FLASH_PRET:
        // The ready frame is sent again for each answer that is not "0". The data starts only once
        // the device answers "0".
        if (!ReponseFlashEst(reponse, "0")) {
          Envoyer(TramePretFlash());
          return;
        }
        etat_ = FLASH_BLOC;
        continue;
      case FLASH_BLOC:
        // "1" or "3" here ends the run, whether it answers a block frame or the last data frame of
        // the previous block.
        if (ReponseFlashEst(reponse, "1") || ReponseFlashEst(reponse, "3")) {
          etat_ = FLASH_ERREUR;
          continue;
        }
        // Once every block has gone, the end frame follows. Its accepted answer means success.
        if (bloc_ >= blocs_.size()) {
          Envoyer(TrameFinFlash());
          etat_ = FLASH_FIN;
          return;
        }
        adresse_ = blocs_[bloc_].Adresse;
        // The answer to the block frame must carry the checksum computed from the block's start
        // address.
        attendu_ = Somme8(adresse_);
        Envoyer(TrameBlocFlash(adresse_));
        offset_ = 0;
        etat_ = FLASH_DONNEES;
        return;
      case FLASH_DONNEES: {
        // "2" asks for the block again. The FLASH_BLOC state resends its start frame from
        // blocs_[bloc_].Adresse, and the data restarts at offset 0.
        if (ReponseFlashEst(reponse, "2")) {
          etat_ = FLASH_BLOC;  // the same block from its start frame
          continue;
        }
        if (!Accepte(reponse)) {
          etat_ = FLASH_ERREUR;
          continue;
        }
        // The clock for the time estimate starts at the first accepted data answer, not at the
        // start frame.
        if (debutMs_ < 0) debutMs_ = TimerClockMs();
        const std::string& octets = blocs_[bloc_].Octets;
        // offset_ is 1-based. With a chunk size N, a block of 2N + 1 bytes is sent from offsets 1,
        // 1 + N and 1 + 2N, the last chunk holding 1 byte. The next offset, 1 + 3N, is past the
        // size, so the next block starts.
        if (offset_ >= 1) {
          offset_ += OCTETS_TRAME_FLASH;
          adresse_ += OCTETS_TRAME_FLASH;
          if (offset_ > octets.size()) {
            ++bloc_;
            etat_ = FLASH_BLOC;
            // The answer that closed this block goes on to FLASH_BLOC. It is not "1" or "3", so
            // the next block frame, or the end frame, is sent.
            continue;
          }
        } else {
          offset_ = 1;
        }
        // substr shortens the last chunk of a block to the bytes that are left.
        Envoyer(TrameDonneesFlash(std::string_view(octets).substr(offset_ - 1, OCTETS_TRAME_FLASH)));
        // The answer to a data frame must carry the checksum of the address that follows the
        // chunk.
        attendu_ = Somme8(adresse_ + OCTETS_TRAME_FLASH);
        Progression();
        return;
      }
      case FLASH_FIN:
        if (!Accepte(reponse)) {
          etat_ = FLASH_ERREUR;
          continue;
        }
        Terminer(lbReussi->Caption(), mtInformation);
        return;
      case FLASH_ERREUR:
        // Reached from a refused answer, a failed request status, or a full queue in WndProc.
        Terminer(MessageErreur(), mtError);
        return;
      case FLASH_VERSION:
        Terminer(TraduireTexte("TFFlash", "MsgVersion",
                               "Cette version de programme ne peut pas être mise à jour par Kalder.\nVeuillez "
                               "utiliser Pirodex."),
                 mtError);
        return;
      default:
        return;
    }
  }
}

void TFFlash::Progression() {
  // What is sent of this block counts once, even when it starts again.
  int64_t avant = 0;
  // Recomputed from the block starts every time, so a block restarted after "2" is not counted
  // twice.
  for (size_t i = 0; i < bloc_; ++i) avant += int64_t(blocs_[i].Octets.size());
  // The byte count at the end of the chunk just sent, capped at the block's size. For example,
  // after a 100-byte first block and the first chunk of a 50-byte second one, this gives 100 +
  // min(N, 50).
  envoyes_ = avant + int64_t(std::min(offset_ - 1 + OCTETS_TRAME_FLASH, blocs_[bloc_].Octets.size()));
  ProgressBar->SetPosition(int(envoyes_));
  lbTemps->SetCaption(TexteTempsRestant(total_ - envoyes_, envoyes_, TimerClockMs() - debutMs_));
}

void TFFlash::Interrompre(const std::string& raison) {
  // Does nothing outside a run, so a close or a lost line after the end adds no second message.
  if (!EnCours()) return;
  etat_ = 0;
  // Clearing the node drops any WM_ENVOYER still waiting. Resetting the state makes Programmer
  // ignore late answers.
  noeud_ = nullptr;
  // The reason joins the error's first line, before what it means for the device.
  std::string message = MessageErreur();
  std::string pourquoi = !raison.empty() ? raison : TraduireTexte("TFFlash", "MsgLiaisonFermee", "liaison fermée");
  // When the message has no line break, find returns npos, min turns it into the size, and the
  // reason goes at the end. Otherwise it gives "Erreur de programmation (liaison fermée)" as the
  // first line.
  message.insert(std::min(message.find('\n'), message.size()), " (" + pourquoi + ")");
  Dire(message, mtError);
}

void TFFlash::Terminer(const std::string& message, TMsgDlgType type) {
  // Setting the state to 0 first makes EnCours false, and that closes an open abandon question by
  // itself.
  etat_ = 0;
  // Read before Dire, because the deferred path relies on FormCloseQuery to close the window.
  const bool demande = abandonDemande_;
  Dire(message, type);
  // The question's close query closes the window once it is answered.
  if (!demande) Close();
}

void TFFlash::Dire(const std::string& message, TMsgDlgType type) {
  if (abandonDemande_) {
    fin_.emplace(message, type);
    return;
  }
  // Keeps the window alive while the modal box runs.
  TReleaseHold attente(this);
  CenteredMessageDlg(message, type, mbOK, this, 0);
}
