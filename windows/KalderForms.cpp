#include "windows/KalderForms.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/Noeud.h"
#include "ui/OscilloIcon.h"
#include "core/Pages.h"
#include "core/Requetes.h"
#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/win/Application.h"
#include "windows/ContexteFenetres.h"
#include "windows/Historiques.h"

namespace {

// The bytes one poll request reads, from the address of its block on.
constexpr int32_t OCTETS_BLOC = 16;

// Shown after the completion that asked for it has returned: a modal loop
// inside a request completion would run inside the core.
// Posted by the main window to each window it opens, the node in LParam.
constexpr UINT WM_OUVRIR_FICHE = WM_USER + 256;
constexpr UINT WM_MESSAGE_DIFFERE = WM_USER + 259;

// The names of what can be written, in a red dark enough to read on the
// button face it was chosen for (5.7:1; pure red gives 3.5:1).
constexpr TColor kEncreEcriture = 0x0000C0;

std::string Majuscules(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Hex4(int32_t octet) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", unsigned(octet) & 0xFFFF);
  return b;
}

// A box shows its value after one blank, a margin that is no part of the
// value; but a text's blanks are characters of its own, so a text's box
// holds exactly the text: a blank typed first is never taken for the margin.
std::string BlancAffichage(const TLiaison& l) { return dynamic_cast<TVariableChaine*>(l.Variable) ? "" : " "; }

// What a text box holds for its variable: its text without the margin.
std::string TexteSaisi(TControl* c, const TLiaison& l) {
  std::string t = c->Text();
  if (!BlancAffichage(l).empty() && !t.empty() && t[0] == ' ') t.erase(0, 1);
  return t;
}

bool EstBouton(TControl* c) { return dynamic_cast<TButton*>(c) != nullptr; }

// A text box (edit or combo box) the user has typed in: it no longer holds
// the text it was last given. One that holds it still is the device's to
// refresh and has nothing to write.
bool Saisi(TControl* c, const TLiaison& l) { return TexteSaisi(c, l) != l.Affiche; }

// A component name the form file reader takes: letters, digits and "_".
std::string NomComposant(const std::string& s) {
  std::string r;
  for (unsigned char c : s) r += std::isalnum(c) && c < 0x80 ? char(std::toupper(c)) : '_';
  return r;
}

// A bit bound with "=0" is shown checked while clear, and written so.
bool CocheSiClair(const TLiaison* l) { return l->Valeur == "0"; }

std::string Message(int numero, const char* defaut) {
  std::string m = MessageTraduit(numero);
  return m.empty() ? defaut : m;
}

}  // namespace

// ---------------------------------------------------------------------------

TTexteLiaison AnalyserLiaison(const std::string& texte) {
  TTexteLiaison r;
  if (!texte.empty() && texte[0] == '#') {
    r.EstScript = true;
    r.Script = texte.substr(1);
    return r;
  }
  auto egal = texte.find('=');
  r.Adresse = texte.substr(0, egal);
  if (egal != std::string::npos) r.Valeur = texte.substr(egal + 1);
  if (!r.Adresse.empty() && r.Adresse.back() == '!') {
    r.Adresse.pop_back();
    r.MasquerZero = true;
  }
  if (!r.Adresse.empty() && !std::isdigit(static_cast<unsigned char>(r.Adresse[0]))) r.Adresse = "0" + r.Adresse;
  return r;
}

void AjouterBlocs(std::vector<std::string>& blocs, std::vector<std::string> adresses) {
  std::sort(adresses.begin(), adresses.end());
  for (const auto& a : adresses) {
    int32_t v = int32_t(std::stoul(a, nullptr, 16));
    bool couverte = std::any_of(blocs.begin(), blocs.end(), [v](const std::string& b) {
      int32_t s = int32_t(std::stoul(b, nullptr, 16));
      return s <= v && v < s + OCTETS_BLOC;
    });
    if (!couverte) blocs.push_back(a);
  }
}

bool TCalendrierScrutation::Suivant(bool ecritureEnCours) {
  if (ecritureEnCours) {
    Index = NbRam - 1;
    Cycle = 99999;
  }
  ++Index;
  if (Index == NbRam) {
    ++Cycle;
    if (Cycle < 10) Index = 0;
  }
  if (Index >= NbBlocs) {
    Index = 0;
    Cycle = 0;
  }
  return Index == 0;
}

// ---------------------------------------------------------------------------

TFInformation::TFInformation(TComponent* owner) : TForm(owner) {
  LoadFormFromResource("FInformation.dfm", this);
  Panel1 = FormComponent<TPanel>(this, "Panel1");
}

// ---------------------------------------------------------------------------

TKalderForm::TKalderForm(TComponent* owner) : TForm(owner) { InitialisationCommune("TKalderForm"); }

TKalderForm* TKalderForm::CreerDepuisFichier(TComponent* owner, const std::string& fileName) {
  auto* f = new TKalderForm(owner);
  try {
    if (FileExists(fileName)) {
      LoadFormFromFile(fileName, f);
      f->NomFormulaire = ExtractFileName(fileName);
      f->Hide();
      TraduireControle(f, f->NomFormulaire);
    } else {
      f->NomGeneration = fileName;
    }
  } catch (...) {
    delete f;
    throw;
  }
  return f;
}

void TKalderForm::InitialisationCommune(const std::string& section) {
  Icone = new TOscilloIcon(this);
  // Drawn rather than loaded: the program carries no icon resources.
  auto rond = [](TColor couleur) {
    auto* b = new TBitmap(16, 16);
    b->Canvas().Brush.Color = clBtnFace;
    b->Canvas().FillRect(Rect(0, 0, 16, 16));
    b->Canvas().Brush.Color = couleur;
    b->Canvas().Ellipse(2, 2, 14, 14);
    return b;
  };
  RondRouge = rond(clRed);
  RondVert = rond(clLime);
  SetIcon(*RondVert);
  SetBorderIcons(biSystemMenu | biMinimize);
  TraduireControle(this, section);
  // However it closes (title bar, menu, the tree), a value left in a box goes first.
  OnCloseQuery = [this](TComponent*, bool&) { PrendreSaisie(); };
}

TKalderForm::~TKalderForm() {
  NoterEcritureSansRelecture();
  // Every request that would call back into this window goes now.
  Liberer(scrutation_);
  for (auto* r : std::set<TRequete*>(ecritures_)) Liberer(r);
  for (auto* r : std::set<TRequete*>(relectures_)) Liberer(r);
  delete Information;
  Information = nullptr;
  for (auto* c : Liees) c->Tag = 0;
  for (auto* l : liaisons_) delete l;
  delete RondRouge;
  delete RondVert;
}

void TKalderForm::Liberer(TRequete* requete) {
  if (!requete) return;
  requete->OnTerminee = nullptr;
  if (requete == scrutation_) scrutation_ = nullptr;
  ecritures_.erase(requete);
  relectures_.erase(requete);
  LibererRequete(requete);
}

TLiaison* TKalderForm::LiaisonDe(TControl* control) {
  return control ? reinterpret_cast<TLiaison*>(control->Tag) : nullptr;
}

void TKalderForm::WndProc(TMessage& message) {
  // Closed for good: whoever closed it frees the nodes next, perhaps while a
  // method of this window still waits in a modal loop and holds the release.
  if (message.Msg == CM_RELEASE && liberation_.Retenir(Noeud && EcriturEnCours())) return;
  if (message.Msg == CM_RELEASE) NoeudDetruit();
  if (message.Msg == WM_OUVRIR_FICHE) {
    Ouvrir(reinterpret_cast<TNoeud*>(message.LParam));
    return;
  }
  if (message.Msg == WM_MONTRER_VARIABLE) {
    if (auto p = RetirerParametre(message.LParam)) MontrerParametre(*p);
    return;
  }
  if (message.Msg == WM_MESSAGE_DIFFERE) {
    MessageDlg(Message(131, "Erreur d'écriture : le système connecté n'a pas répondu !"), mtWarning, mbOK, 0);
    return;
  }
  TForm::WndProc(message);
}

void TKalderForm::MontrerDialogue() {
  if (Icone && Icone->Advance(2.0) && StatusBar) StatusBar->Invalidate();
}

void TKalderForm::ViderControle(TControl* control) {
  control->SetHint("");
  control->Hide();
  control->Tag = 0;
}

void TKalderForm::ViderControles(TWinControl* container) {
  for (int i = 0; i < container->ControlCount(); ++i) ViderControle(container->Controls(i));
}

// ---------------------------------------------------------------------------
// Binding

void TKalderForm::Lier(TControl* control, std::vector<std::string>& ram, std::vector<std::string>& par) {
  auto* l = new TLiaison;
  liaisons_.push_back(l);
  l->Texte = control->Hint();
  TTexteLiaison t = AnalyserLiaison(l->Texte);
  Liees.push_back(control);
  control->Tag = reinterpret_cast<intptr_t>(l);
  if (t.EstScript) {
    l->Script = t.Script;
    control->SetHint("");
    return;
  }
  l->Adresse = t.Adresse;
  l->Valeur = t.Valeur;
  l->MasquerZero = t.MasquerZero;
  // Not found, or not an address: reported below, the control stays unbound.
  l->Variable = Noeud ? Noeud->TrouverVariable(l->Adresse) : nullptr;
  if (!l->Variable) {
    ShowMessage(l->Adresse + " non trouvée dans composant " + control->Name() + " ! (Parent:" +
                (control->Parent() ? control->Parent()->Name() : std::string()) + ")");
    return;
  }
  TVariable* v = l->Variable;
  for (int i = 0; i < v->NbOctets(); ++i) (v->ModifiableLouM() ? par : ram).push_back(Hex4(v->BitAdresse / 8 + i));
  auto* dec = dynamic_cast<TVariableDecimal*>(v);
  l->Libelles = dec && dec->Liste;
  std::string cle = v->Nom();
  if (auto* bin = dynamic_cast<TVariableBinaire*>(v)) {
    int k = TexteVersAdresse(l->Adresse) - v->BitAdresse;
    cle = k >= 0 && k < bin->Noms.Count() ? bin->Noms[k] : std::string();
  }
  std::string aide = cle.empty() ? std::string() : Noeud->Hints().Values(cle);
  if (!aide.empty()) control->SetHint(aide);
}

void TKalderForm::Ouvrir(TNoeud* noeud) {
  Information = new TFInformation(this);
  Information->Panel1->SetCaption(Message(127, "Lecture du système en cours..."));
  Information->Show();
  Noeud = noeud;
  if (!NomGeneration.empty()) GenererFiche();
  CodeDefaut = -1;
  if (Noeud && !Noeud->Defaut.empty()) {
    try {
      VariableDefaut = Noeud->TrouverVariable("0" + Noeud->Defaut);
    } catch (const std::exception&) {
      VariableDefaut = nullptr;  // a fault address that is no address: no fault panel
    }
    if (VariableDefaut) CodeDefaut = 0;
  }
  // The keyword search, unless the form file brings a menu of its own.
  if (!FindComponent("PopupMenu") && !PopupMenu()) {
    auto* menu = new TPopupMenu(this);
    menu->SetName("PopupMenu");
    auto* item = new TMenuItem(this);
    item->SetName("PMChercherParametre");
    item->SetCaption("Recherche par mots clefs");
    item->OnClick = [this](TComponent*) { PMChercherParametreClick(); };
    menu->Items()->Add(item);
    menu->OnPopup = [item](TComponent*) {
      std::string t = TraduireTexte("Strings", "pmChercherParametre", "Recherche par mots clefs");
      item->SetCaption(t);
    };
    SetPopupMenu(menu);
  }
  StatusBar = dynamic_cast<TStatusBar*>(FindComponent("StatusBar"));
  if (StatusBar) {
    StatusBar->OnDrawPanel = [this](TStatusBar* sb, TStatusPanel* panel, const TRect& r) {
      TCanvas& c = sb->Canvas();
      if (panel->Index == 0) {
        if (Icone) Icone->PaintTo(c, r);
      } else if (panel->Index == 1 && CodeDefaut != -1) {
        // A fault stands out in red.
        c.Brush.Color = CodeDefaut != 0 ? clRed : clBtnFace;
        c.Font.SetColor(CodeDefaut != 0 ? clWhite : clBlack);
        c.Font.SetStyle(fsBold);
        c.FillRect(r);
        c.TextOut(r.Left + 2, r.Top + 1, panel->Text);
      }
    };
  }
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* img = dynamic_cast<TImage*>(Component(i));
    if (!img || img->Hint().empty()) continue;
    if (auto* source = dynamic_cast<TImage*>(FindComponent(img->Hint()))) img->Picture().Assign(source->Picture());
  }
  std::vector<std::string> ram, par;
  if (!Hint().empty()) Lier(this, ram, par);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(Component(i));
    if (!c || c->Hint().empty()) continue;
    auto* w = dynamic_cast<TWinControl*>(c);
    if (auto* rb = dynamic_cast<TRadioButton*>(c)) {
      Lier(c, ram, par);
      rb->SetChecked(false);
    } else if (auto* cb = dynamic_cast<TCheckBox*>(c)) {
      Lier(c, ram, par);
      cb->SetChecked(false);
    } else if (dynamic_cast<TBitBtn*>(c) || dynamic_cast<TSpinEdit*>(c)) {
      Lier(c, ram, par);
    } else if (auto* p = dynamic_cast<TPanel*>(c)) {
      Lier(c, ram, par);
      p->SetCaption("");
      continue;
    } else if (dynamic_cast<TEdit*>(c) || dynamic_cast<TComboBox*>(c)) {
      Lier(c, ram, par);
      TLiaison* l = LiaisonDe(c);
      bool combo = dynamic_cast<TComboBox*>(c) != nullptr;
      if (l->Variable && !l->Variable->ModifiableLouM())
        ShowMessage(std::string("Mettre TPanel au lieu de ") + (combo ? "TComboBox" : "TEdit") + " pour RAM : " +
                    c->Name());
      if (combo && l->Libelles) {
        auto* cbx = static_cast<TComboBox*>(c);
        cbx->Items().Clear();
        auto* dec = static_cast<TVariableDecimal*>(l->Variable);
        for (const auto& s : dec->Liste->Libelles()) cbx->Items().Add(s);
      }
      c->SetText("");
    } else {
      continue;
    }
    // The control's own handlers run first, then the write.
    TLiaison* l = LiaisonDe(c);
    if (dynamic_cast<TRadioButton*>(c) || dynamic_cast<TCheckBox*>(c) || dynamic_cast<TBitBtn*>(c)) {
      l->OnClick = c->OnClick;
      c->OnClick = [this, c](TComponent* s) {
        if (auto* l2 = LiaisonDe(c); l2 && l2->OnClick) l2->OnClick(s);
        Changer(c);
      };
    } else if (dynamic_cast<TSpinEdit*>(c)) {
      l->OnChange = w->OnChange;
      w->OnChange = [this, c](TComponent* s) {
        if (auto* l2 = LiaisonDe(c); l2 && l2->OnChange) l2->OnChange(s);
        Changer(c);
      };
    } else {
      l->OnExit = w->OnExit;
      w->OnExit = [this, c](TComponent* s) {
        if (auto* l2 = LiaisonDe(c); l2 && l2->OnExit) l2->OnExit(s);
        Changer(c);
      };
      l->OnKeyPress = w->OnKeyPress;
      w->OnKeyPress = [this, c](TComponent* s, char& key) {
        if (key == 13) {
          key = 0;
          Changer(c);
        } else if (key == 27) {
          key = 0;
          if (auto* lb = dynamic_cast<TLabel*>(FindComponent("Label119"))) lb->SetCaption("Cancel");
        } else if (auto* l2 = LiaisonDe(c); l2 && l2->OnKeyPress) {
          l2->OnKeyPress(s, key);
        }
      };
    }
  }
  if (VariableDefaut) ram.push_back(Hex4(VariableDefaut->BitAdresse / 8));
  if (OnRecenseAdr) OnRecenseAdr(ram, par);
  Scrutation.clear();
  AjouterBlocs(Scrutation, ram);
  Calendrier.NbRam = int(Scrutation.size());
  AjouterBlocs(Scrutation, par);
  Calendrier.NbBlocs = int(Scrutation.size());
  Calendrier.Cycle = 99999;
  Calendrier.Index = 0;
  // Captions of the name and unit labels and of the bound check boxes.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(Component(i));
    if (!c || c->Name().empty() || c->Name()[0] < 'A' || c->Name()[0] > 'Z') continue;
    if (auto* lb = dynamic_cast<TLabel*>(c); lb && (lb->Tag == 1 || lb->Tag == 2)) {
      TLiaison* l = LiaisonDe(lb->FocusControl);
      if (!l || !l->Variable) {
        ShowMessage("Erreur caption pour label : " + c->Name());
        continue;
      }
      if (lb->Tag == 1) {
        std::string nom = l->Variable->Nom();
        if (auto* bin = dynamic_cast<TVariableBinaire*>(l->Variable)) {
          int k = TexteVersAdresse(l->Adresse) - l->Variable->BitAdresse;
          if (k >= 0 && k < bin->Noms.Count()) nom = bin->Noms[k];
        }
        lb->SetCaption(nom);
        lb->SetHint(lb->FocusControl->Hint());
      } else if (auto* dec = dynamic_cast<TVariableDecimal*>(l->Variable)) {
        lb->SetCaption(Trim(dec->Suffixe));
      } else {
        ShowMessage("Erreur caption pour label : " + c->Name());
      }
    } else if (auto* cb = dynamic_cast<TCheckBox*>(c); cb && LiaisonDe(cb) && LiaisonDe(cb)->Variable) {
      TLiaison* l = LiaisonDe(cb);
      auto* bin = dynamic_cast<TVariableBinaire*>(l->Variable);
      int k = TexteVersAdresse(l->Adresse) - l->Variable->BitAdresse;
      if (bin && k >= 0 && k < bin->Noms.Count()) cb->SetCaption(bin->Noms[k]);
      else ShowMessage("Erreur caption pour CheckBox : " + c->Name());
    } else if (auto* le = dynamic_cast<TLabeledEdit*>(c); le && LiaisonDe(le) && LiaisonDe(le)->Variable) {
      le->EditLabel()->SetCaption(LiaisonDe(le)->Variable->Nom());
    }
  }
  if (Scrutation.empty() || !Noeud) Rafraichir();  // nothing to poll: show what is known once
  else Scruter();
  // Hidden while the program runs as an automation server (main window hidden).
  if (!Application->MainForm() || Application->MainForm() == this || Application->MainForm()->Visible()) Show();
  if (THistoriqueFenetres* historique = Historique(); historique && Noeud) {
    // The history's items go to the window's context menu, made when the
    // form file has none.
    if (!PopupMenu()) SetPopupMenu(new TPopupMenu(this));
    historique->AjouterMenuHistorique(this, Noeud, PopupMenu()->Items(), 0);
    historique->VerifierParametres(Noeud);
  }
}

// ---------------------------------------------------------------------------
// Polling

void TKalderForm::Scruter() {
  if (!Noeud || Scrutation.empty() || scrutation_) return;
  int32_t s = int32_t(std::stoul(Scrutation[size_t(Calendrier.Index)], nullptr, 16));
  auto fin = [this](TCustomNoeud* n, TRequete* r) { ReponseScrutation(n, r); };
  const int32_t dernier = (s + OCTETS_BLOC - 1) * 8;
  TRequete* r = Noeud->ClasseLecture ? Noeud->ClasseLecture(this, Noeud, s * 8, dernier, fin)
                                     : new TRequeteLecture(this, Noeud, s * 8, dernier, fin);
  scrutation_ = r;
  Noeud->AjouterRequete(r);
}

void TKalderForm::NoeudDetruit() {
  // The node is going: a write it took is recorded while it is still there;
  // then nothing more to poll or write, and controls keep their values.
  NoterEcritureSansRelecture();
  Noeud = nullptr;
  Liberer(scrutation_);
  for (auto* r : std::set<TRequete*>(ecritures_)) Liberer(r);
  for (auto* r : std::set<TRequete*>(relectures_)) Liberer(r);
}

void TKalderForm::ReponseScrutation(TCustomNoeud*, TRequete* requete) {
  if (requete->Statut == reNoeudDetruit) {
    NoeudDetruit();
    return;
  }
  if (requete->Statut == reFormat && Noeud) Noeud->SetPause(2000);
  if (auto* lecture = dynamic_cast<TRequeteLecture*>(requete); lecture && requete->Statut == reAucune)
    blocsLus_.insert(lecture->PremierBit / 8);
  Liberer(requete);
  MontrerDialogue();
  if (Calendrier.Suivant(EcriturEnCours())) Rafraichir();
  Scruter();
}

// ---------------------------------------------------------------------------
// Showing

bool TKalderForm::Etat(TLiaison* l) const {
  bool etat;
  if (dynamic_cast<TVariableBinaire*>(l->Variable)) {
    etat = l->Variable->Page && l->Variable->Page->GetBit(TexteVersAdresse(l->Adresse));
    if (CocheSiClair(l)) etat = !etat;
  } else {
    etat = l->Variable->GetTexte() == l->Valeur;
  }
  return etat;
}

std::string TKalderForm::TexteValeur(TControl* control, TLiaison* l) {
  std::string t = l->Libelles ? l->Variable->GetAffichage() : l->Variable->GetTexte();
  if (l->MasquerZero && l->Variable->EstNulle()) t.clear();
  if (OnAfficheText) OnAfficheText(control, t);
  return t;
}

void TKalderForm::Afficher(TControl* control) {
  Affichage = true;
  TLiaison* l = LiaisonDe(control);
  if (!l) return;
  // Read back after its own write, a control shows the device's value even
  // though it has kept the focus.
  const bool relue = l->DesactiveParFenetre && !EstBouton(control);
  if (relue) {
    control->SetEnabled(true);
    l->DesactiveParFenetre = false;
  }
  if (!l->Script.empty() || !l->Variable) return;
  auto etat = [&] {
    bool e = Etat(l);
    if (OnAfficheChecked) OnAfficheChecked(control, e);
    return e;
  };
  // A box with the focus keeps what the user is typing, and only that.
  if (auto* e = dynamic_cast<TEdit*>(control)) {
    if (relue || !e->Focused() || !Saisi(e, *l)) {
      l->Affiche = TexteValeur(control, l);
      e->SetText(BlancAffichage(*l) + l->Affiche);
    }
  } else if (auto* cb = dynamic_cast<TComboBox*>(control)) {
    if (relue || ActiveControl() != cb || !Saisi(cb, *l)) {
      l->Affiche = TexteValeur(control, l);
      if (cb->Style() == csDropDownList && cb->Items().Count() > 0) cb->SetItemIndex(cb->Items().IndexOf(l->Affiche));
      else cb->SetText(BlancAffichage(*l) + l->Affiche);
      if (cb->OnChange) cb->OnChange(cb);
    }
  } else if (auto* p = dynamic_cast<TPanel*>(control)) {
    if (dynamic_cast<TVariableBinaire*>(l->Variable)) p->SetCaption(etat() ? "X" : " ");
    else p->SetCaption((p->Alignment() == taLeftJustify ? " " : "") + TexteValeur(control, l));
  } else if (auto* c = dynamic_cast<TCheckBox*>(control)) {
    c->SetChecked(etat());
  } else if (auto* rb = dynamic_cast<TRadioButton*>(control)) {
    rb->SetChecked(etat());
  } else if (auto* se = dynamic_cast<TSpinEdit*>(control)) {
    se->SetValueAsHeld(std::stoi(l->Variable->GetTexte()));  // beyond the box's limits too
  } else if (control == this) {
    IconeRouge = etat();
    SetIcon(IconeRouge ? *RondRouge : *RondVert);
  }
  if (l->Variable == derniereEcrite_) NoterEcriture(control, l);
}

void TKalderForm::NoterEcriture(TControl* control, TLiaison* l) {
  derniereEcrite_ = nullptr;
  THistoriqueFenetres* historique = Historique();
  if (!historique || !Noeud) return;
  const bool etat = dynamic_cast<TCheckBox*>(control) || dynamic_cast<TRadioButton*>(control) || control == this ||
                    (dynamic_cast<TPanel*>(control) && dynamic_cast<TVariableBinaire*>(l->Variable));
  if (!etat) {
    historique->NoterEcriture(Noeud, AdresseVersTexte(l->Variable->BitAdresse), TexteValeur(control, l));
    return;
  }
  std::string adresse = l->Adresse.find('.') == std::string::npos ? l->Adresse + ".0" : l->Adresse;
  if (!dynamic_cast<TVariableBinaire*>(l->Variable)) {
    historique->NoterEcriture(Noeud, adresse, l->Valeur);
    return;
  }
  // The bit as the device holds it, whatever way the control shows it.
  bool bit = l->Variable->Page && l->Variable->Page->GetBit(TexteVersAdresse(l->Adresse));
  historique->NoterEcriture(Noeud, adresse, bit ? "1" : "0");
}

void TKalderForm::NoterEcritureSansRelecture() {
  if (!ecrite_ || !derniereEcrite_ || !Noeud) return;
  for (auto* c : Liees) {
    TLiaison* l = LiaisonDe(c);
    if (!l || l->Variable != derniereEcrite_) continue;
    try {
      NoterEcriture(c, l);
    } catch (const std::exception&) {
      // A value the core cannot render has no record to make.
    }
    return;
  }
}

void TKalderForm::Rafraichir() {
  if (EcriturEnCours()) return;
  for (auto* c : Liees) {
    try {
      Afficher(c);
    } catch (const std::exception&) {
      SetCaption("! " + c->Name() + " " + LiaisonDe(c)->Texte + " !");
    }
  }
  AfficherDefaut();
  try {
    if (OnAffiche) OnAffiche(this);
  } catch (const std::exception&) {
    // A subclass's display fault must not leave "displaying" set.
  }
  Affichage = false;
  RafraichiUneFois = true;
  if (aMontrer_) MontrerControle(aMontrer_);
  delete Information;
  Information = nullptr;
}

void TKalderForm::AfficherDefaut() {
  if (CodeDefaut == -1 || !StatusBar || !Noeud) return;
  std::string affichage, texte;
  try {
    affichage = Noeud->LireAffichage(Noeud->Defaut);
    texte = Noeud->LireTexte(Noeud->Defaut);
  } catch (const std::exception&) {
    return;
  }
  // Only a whole integer is a fault code ("1A" is none).
  int code = 0;
  try {
    size_t fin = 0;
    code = std::stoi(texte, &fin);
    if (fin != texte.size()) code = 0;
  } catch (const std::exception&) {
    code = 0;
  }
  CodeDefaut = code;
  std::string s = affichage;
  if (code >= 1) {
    char b[512];
    std::snprintf(b, sizeof b, Message(122, "Défaut %d : %s").c_str(), code, affichage.c_str());
    s = b;
  }
  if (s != dernierStatut_ && StatusBar->PanelCount() > 1) {
    StatusBar->SetPanelText(1, s);
    dernierStatut_ = s;
  }
}

// ---------------------------------------------------------------------------
// Writing

bool TKalderForm::Reprendre(TControl* control, bool choisi) {
  TLiaison* l = LiaisonDe(control);
  if (!l || !l->Script.empty() || !l->Variable) return false;
  auto texte = [&](std::string t) {
    if (OnValideText) OnValideText(control, t);
    // The user's choice for a variable with a value list is one of the
    // list's, as in the grid's list editor.
    if (choisi) ExigerValeurDeLaListe(*l->Variable, t);
    l->Variable->SetTexte(t);
  };
  auto coche = [&](bool etat) {
    if (OnValideChecked) OnValideChecked(control, etat);
    if (dynamic_cast<TVariableBinaire*>(l->Variable)) {
      if (l->Variable->Page) l->Variable->Page->SetBit(TexteVersAdresse(l->Adresse), etat != CocheSiClair(l));
    } else {
      l->Variable->SetTexte(l->Valeur);
    }
  };
  if (auto* c = dynamic_cast<TCheckBox*>(control)) coche(c->Checked());
  else if (auto* r = dynamic_cast<TRadioButton*>(control)) coche(r->Checked());
  else if (dynamic_cast<TEdit*>(control) || dynamic_cast<TComboBox*>(control))
    texte(TexteSaisi(control, *l));
  else if (auto* s = dynamic_cast<TSpinEdit*>(control)) texte(std::to_string(s->Value()));
  else return false;
  return true;
}

bool TKalderForm::ExecuterScript(const std::string& script, int& premier, int& dernier) {
  std::string s = Majuscules(script);
  bool remplir = s.rfind("REMPLIR(", 0) == 0, ecrire = s.rfind("ECRIRE(", 0) == 0;
  if (!remplir && !ecrire) return false;
  std::vector<std::string> jetons;
  std::string courant;
  for (size_t i = s.find('(') + 1; i < s.size(); ++i) {
    if (s[i] == ',' || s[i] == ')') {
      jetons.push_back(courant);
      courant.clear();
      if (s[i] == ')') break;
    } else {
      courant += s[i];
    }
  }
  bool premiere = true, fait = false;
  for (size_t i = 1; i < jetons.size(); i += remplir ? 1 : 2) {
    TVariable* v = Noeud->TrouverVariable("0" + jetons[i]);
    if (!v) break;
    v->SetTexte(remplir ? jetons[0] : jetons[i - 1]);
    if (premiere) premier = dernier = v->BitAdresse;
    premiere = false;
    premier = std::min(premier, v->BitAdresse);
    dernier = std::max(dernier, v->BitAdresse + v->NbBits() - 1);
    fait = true;
  }
  return fait;
}

void TKalderForm::Changer(TControl* control) {
  TLiaison* l = LiaisonDe(control);
  auto* w = dynamic_cast<TWinControl*>(control);
  if (!Noeud || !l || Affichage || (w && !w->Enabled())) return;  // no node: edits go nowhere
  if (l->EnEcriture) {
    l->ARecrire = true;
    return;
  }
  int premier = 0, dernier = -1;
  try {
    if (!l->Script.empty()) {
      if (!ExecuterScript(l->Script, premier, dernier)) return;
    } else {
      if (!l->Variable) return;
      // Text not changed since it was shown: nothing to write.
      bool texte = dynamic_cast<TEdit*>(control) || dynamic_cast<TComboBox*>(control);
      if (texte && !Saisi(control, *l)) return;
      premier = l->Variable->BitAdresse;
      dernier = premier + l->Variable->NbBits() - 1;
      derniereEcrite_ = l->Variable;
      ecrite_ = false;
      for (auto* autre : Liees) {
        TLiaison* la = LiaisonDe(autre);
        if (autre == control || !la || !la->Variable) continue;
        int32_t b = la->Variable->BitAdresse;
        if (b >= premier && b <= dernier && autre->Visible() && (!autre->Parent() || autre->Parent()->Visible()))
          Reprendre(autre, false);
      }
      Reprendre(control, true);
    }
  } catch (const std::exception& e) {
    // A refused value: say why, show the device's value again, write nothing.
    for (TPage* p : Noeud->Pages) p->Edition = p->Lecture;
    TReleaseHold attente(this);
    MessageDlg(e.what(), mtWarning, mbOK, 0);
    if (Noeud) Afficher(control);  // none once the window closed for good under the box
    Affichage = false;
    return;
  }
  if (l->Script.empty() && dynamic_cast<TSpinEdit*>(control)) {
    l->EnEcriture = true;
  } else if (w && l->Script.empty() && !EstBouton(control)) {
    w->SetEnabled(false);
    l->DesactiveParFenetre = true;
  } else if (w && EstBouton(control)) {
    w->SetEnabled(false);
  }
  auto finE = [this](TCustomNoeud* n, TRequete* r) { ReponseEcriture(n, r); };
  TRequete* e = Noeud->ClasseEcriture ? Noeud->ClasseEcriture(this, Noeud, premier, dernier, true, finE)
                                      : new TRequeteEcriture(this, Noeud, premier, dernier, true, finE);
  ecritures_.insert(e);
  Noeud->AjouterRequete(e);
  auto finL = [this, control](TCustomNoeud* n, TRequete* r) { ReponseRelecture(control, n, r); };
  TRequete* lr = Noeud->ClasseLecture ? Noeud->ClasseLecture(this, Noeud, premier, dernier, finL)
                                      : new TRequeteLecture(this, Noeud, premier, dernier, finL);
  relectures_.insert(lr);
  Noeud->AjouterRequete(lr);
}

void TKalderForm::ReponseEcriture(TCustomNoeud*, TRequete* requete) {
  TResultatRequete statut = requete->Statut;
  if (statut == reNoeudDetruit) {
    NoeudDetruit();
  } else {
    Liberer(requete);
    ecrite_ = statut == reAucune;
    if (statut != reAucune) PostMessage(Handle(), WM_MESSAGE_DIFFERE, 0, 0);
    MontrerDialogue();
  }
  // Closed meanwhile: it goes once its last write has.
  liberation_.Liberer(*this, Noeud && EcriturEnCours());
}

bool TKalderForm::Lu(int32_t octet) const {
  return std::any_of(blocsLus_.begin(), blocsLus_.end(), [octet](int32_t debut) {
    return debut <= octet && octet < debut + OCTETS_BLOC;
  });
}

void TKalderForm::PrendreSaisie() {
  TWinControl* c = ActiveControl();
  // Only a bound control's Tag holds a binding.
  if (std::find(Liees.begin(), Liees.end(), c) == Liees.end()) return;
  TLiaison* l = LiaisonDe(c);
  if (!l || !l->Script.empty()) return;
  // A number typed is taken over as Enter takes it: its change writes it.
  if (auto* spin = dynamic_cast<TSpinEdit*>(c)) spin->TakeTypedValue();
  else if (dynamic_cast<TEdit*>(c) || dynamic_cast<TComboBox*>(c)) Changer(c);
}

void TKalderForm::ReponseRelecture(TControl* control, TCustomNoeud*, TRequete* requete) {
  if (requete->Statut == reNoeudDetruit) {
    NoeudDetruit();
    return;
  }
  if (requete->Statut == reFormat && Noeud) Noeud->SetPause(2000);
  Liberer(requete);
  TLiaison* l = LiaisonDe(control);
  if (l && l->EnEcriture) {
    const bool recrire = l->ARecrire;
    l->EnEcriture = l->ARecrire = false;
    if (recrire) {
      // What the box shows now goes out; the next read-back shows the device.
      Affichage = false;
      Changer(control);
      MontrerDialogue();
      return;
    }
  }
  if (!EcriturEnCours()) {
    try {
      Afficher(control);
      for (auto* autre : Liees)
        if (autre != control && l && LiaisonDe(autre) && LiaisonDe(autre)->Texte == l->Texte) Afficher(autre);
    } catch (const std::exception&) {
      // Only a refresh of what is shown: the next poll shows the value.
    }
  }
  Affichage = false;
  MontrerDialogue();
}

// ---------------------------------------------------------------------------
// Quick search

void TKalderForm::MontrerControle(TWinControl* control) {
  aMontrer_ = nullptr;
  if (!control->Visible()) return;
  for (TWinControl* p = control->Parent(); p; p = p->Parent())
    if (auto* ts = dynamic_cast<TTabSheet*>(p); ts && ts->PageControl()) ts->PageControl()->SetActivePage(ts);
  if (control->CanFocus()) control->SetFocus();
}

bool TKalderForm::MontrerVariable(const std::string& adresse) {
  int32_t cible = TexteVersAdresse(adresse);
  for (auto* c : Liees) {
    TLiaison* l = LiaisonDe(c);
    if (!l || l->Adresse.empty()) continue;
    int32_t b;
    try {
      b = TexteVersAdresse(l->Adresse);
    } catch (const std::exception&) {
      continue;
    }
    if (b != cible) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      aMontrer_ = w;
      if (RafraichiUneFois) MontrerControle(w);
    }
    return true;
  }
  return false;
}

void TKalderForm::MontrerParametre(const TParametreTrouve& p) {
  if (!Noeud) return;
  // The search may have found it in another device's definition file.
  if (!p.TypeNoeud.empty() && !SameText(p.TypeNoeud, Noeud->TypeNoeud)) {
    MessageDlg("Le paramètre " + p.Nom + " appartient à un autre type d'appareil (" + p.TypeNoeud + ").",
               mtInformation, mbOK, 0);
    return;
  }
  if (MontrerVariable(p.Adresse)) return;
  TReleaseHold attente(this);
  if (MessageDlg(ReplaceAll(Message(400, "Paramètre non trouvé.§Voulez vous chercher dans les propriétés avancées ?"),
                            "§", "\n"),
                 mtConfirmation, mbYes | mbNo, 0, mbYes) != mrYes)  // "Oui" only opens a grid
    return;
  // The line lost under the box: no node any more to open a grid on.
  if (!Noeud || !ContexteFenetres().OuvrirFiche) return;
  if (TForm* grille = ContexteFenetres().OuvrirFiche(Noeud, "TFGrille")) EnvoyerParametre(grille->Handle(), p);
}

void TKalderForm::PMChercherParametreClick() {
  if (Noeud) AfficherRechercheParametres(Noeud, this, std::string());
}

// ---------------------------------------------------------------------------
// Generation

std::string TKalderForm::NomUnique(const std::string& base) {
  std::string nom = base.empty() || std::isdigit(static_cast<unsigned char>(base[0])) ? "_" + base : base;
  std::string r = nom;
  for (int n = 2; FindComponent(r); ++n) r = nom + "_" + std::to_string(n);
  return r;
}

void TKalderForm::GenererFiche() {
  int x = 0, y = 0;
  // Names and values are shown whole: the value column starts right of the
  // longest name, each value box is as wide as its value.
  TCanvas mesure;
  mesure.Font.Assign(Font());
  int colonne = 100;
  for (int iv = 0; Noeud && iv < Noeud->NbVariables(); ++iv)
    colonne = std::max(colonne, mesure.TextWidth(Noeud->Variable(iv)->Nom()) + 12);
  for (int iv = 0; Noeud && iv < Noeud->NbVariables(); ++iv) {
    TVariable* v = Noeud->Variable(iv);
    std::string nom = NomComposant(v->Nom());
    bool ecrit = v->ModifiableLouM();
    if (auto* bin = dynamic_cast<TVariableBinaire*>(v)) {
      for (int i = 0; i < bin->NbBits(); ++i) {
        if (!bin->Nommes[size_t(i)] || i >= bin->Noms.Count() || bin->Noms[i].empty()) continue;
        char hx[9];
        std::snprintf(hx, sizeof hx, "%X", unsigned(i));
        std::string adresse = AdresseVersTexte(v->BitAdresse + i);
        if (ecrit) {
          auto* cb = new TCheckBox(this);
          cb->SetName(NomUnique(nom + hx));
          cb->SetParent(this);
          cb->SetLeft(x);
          cb->SetTop(y);
          cb->SetCaption(bin->Noms[i]);
          cb->SetWidth(std::max(cb->Width(), mesure.TextWidth(bin->Noms[i]) + 30));
          cb->SetHint(adresse);
          cb->Font().SetColor(kEncreEcriture);
          y += cb->Height() + 5;
        } else {
          auto* p = new TPanel(this);
          p->SetName(NomUnique(nom + hx));
          p->SetParent(this);
          p->SetBounds(x, y, 15, 15);
          p->SetBevelOuter(bvNone);
          p->SetBorderStyle(bsSingleBorder);
          p->SetParentColor(true);
          p->SetCaption("");
          p->SetHint(adresse);
          y += 20;
          auto* lb = new TLabel(this);
          lb->SetName(NomUnique("L" + nom + hx));
          lb->SetParent(this);
          lb->SetLeft(p->Left() + 20);
          lb->SetTop(p->Top());
          lb->SetCaption(bin->Noms[i]);
          lb->FocusControl = p;
          lb->Font().SetColor(clNavy);
          lb->Tag = 1;
        }
      }
      continue;
    }
    TWinControl* valeur;
    if (ecrit) {
      valeur = new TEdit(this);
    } else {
      auto* p = new TPanel(this);
      p->SetAlignment(taRightJustify);
      p->SetColor(clWindow);
      p->SetBevelOuter(bvNone);
      p->SetBorderStyle(bsSingleBorder);
      valeur = p;
    }
    valeur->SetName(NomUnique("p" + nom));
    valeur->SetParent(this);
    std::string exemple = std::max(v->GetAffichage(), std::string(size_t(2 * v->NbOctets()), '0'),
                                   [&](const std::string& a, const std::string& b) {
                                     return mesure.TextWidth(a) < mesure.TextWidth(b);
                                   });
    int largeur = std::max(70, mesure.TextWidth(exemple) + 14);
    valeur->SetBounds(x + colonne, y, largeur, 22);
    valeur->SetText(v->Nom());
    valeur->SetHint(AdresseVersTexte(v->BitAdresse));
    auto* lb = new TLabel(this);
    lb->SetName(NomUnique("L" + nom));
    lb->SetParent(this);
    lb->SetLeft(x);
    lb->SetTop(y + 4);
    lb->SetCaption(v->Nom());
    lb->FocusControl = valeur;
    lb->Font().SetColor(ecrit ? kEncreEcriture : clNavy);
    lb->Tag = 1;
    auto* dec = dynamic_cast<TVariableDecimal*>(v);
    if (dec && !Trim(dec->Suffixe).empty()) {
      auto* u = new TLabel(this);
      u->SetName(NomUnique("U" + nom));
      u->SetParent(this);
      u->SetLeft(x + colonne + largeur + 10);
      u->SetTop(y + 4);
      u->SetCaption("u");
      u->FocusControl = valeur;
      u->Tag = 2;
    }
    y += 22 + 5;
  }
  SetShowHint(true);
  // As large as its contents within the monitor it is on, scrolling beyond.
  SetAutoScroll(true);
  TPoint etendue = ContentExtent();
  TRect ecran = WorkArea();
  SetClientWidth(std::min(std::max(ClientWidth(), etendue.X + 60), ecran.Width() * 9 / 10));
  SetClientHeight(std::min(etendue.Y + 12, ecran.Height() * 8 / 10));
  // The program folder may be read-only (installed): the user's data folder then.
  std::vector<std::string> essais{NomGeneration,
                                  UserDataFolder() + "/kalder/" + ExtractFileName(NomGeneration)};
  // Why each place refused it, the program folder's first: each names its file.
  std::string erreur;
  for (const auto& chemin : essais) {
    try {
      ForceDirectories(ExtractFilePath(chemin));
      SaveFormToFile(chemin, this, TFormFileKind::Text);
      FichierEcrit = chemin;
      break;
    } catch (const std::exception& e) {
      erreur += "\n" + std::string(e.what());
    }
  }
  if (FichierEcrit.empty())
    MessageDlg("La fiche générée n'a pas pu être enregistrée : " + NomGeneration + erreur, mtWarning, mbOK, 0);
  NomFormulaire = ExtractFileName(NomGeneration);
  NomGeneration.clear();
}

// ---------------------------------------------------------------------------

TForm* CreerKalderForm(TComponent* owner, const std::string& chemin) {
  return CreerFiche([&] { return TKalderForm::CreerDepuisFichier(owner, chemin); });
}

TForm* CreerFiche(const std::function<TForm*()>& creer) {
  try {
    return creer();
  } catch (const std::exception& e) {
    // Unknown class or property, unreadable file: said, and nothing opens.
    MessageDlg(std::string("La fiche ne peut pas être ouverte :\n") + e.what(), mtError, mbOK, 0);
    return nullptr;
  }
}
