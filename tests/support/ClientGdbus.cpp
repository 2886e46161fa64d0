/*
 * Drives the automation object through the gdbus command-line tool. Gdbus builds a call on the
 * session bus and runs it with Executer. Litteral quotes Commande's argument, and ChaineGdbus
 * takes the string back out of Resultat's printed reply.
 */
#include "ClientGdbus.h"

#include <cstdlib>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "tests/support/Processus.h"

namespace {

// Ends with a dot so that the method name can be appended to form the full member name.
const char* const kInterface = "com.brenmar.Kalder.IKalderServer.";

// Runs gdbus on the object; its standard output, and whether it succeeded.
bool Gdbus(const std::string& methode, const std::vector<std::string>& arguments, std::string& sortie) {
  std::vector<std::string> args = {"gdbus", "call", "--session", "-d", "com.brenmar.Kalder",
                                   "-o", "/KalderServer", "-m", kInterface + methode};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return Executer(args, sortie);
}

// A text as a GVariant string literal.
std::string Litteral(const std::string& texte) {
  // Quotes and backslashes get a backslash in front: l'a becomes 'l\'a'.
  std::string r = "'";
  for (char c : texte) {
    if (c == '\'' || c == '\\') r += '\\';
    r += c;
  }
  return r + "'";
}

}  // namespace

std::string ChaineGdbus(const std::string& sortie) {
  // Either quote mark may open the string, and the same mark closes it; an escaped one does not
  // close it. No quote at all gives an empty string.
  size_t debut = sortie.find_first_of("'\"");
  if (debut == std::string::npos) return {};
  const char guillemet = sortie[debut];
  std::string r;
  for (size_t i = debut + 1; i < sortie.size() && sortie[i] != guillemet; ++i) {
    char c = sortie[i];
    if (c != '\\' || i + 1 >= sortie.size()) {
      r += c;
      continue;
    }
    char e = sortie[++i];
    switch (e) {
      case 'r': r += '\r'; break;
      case 'n': r += '\n'; break;
      case 't': r += '\t'; break;
      case 'a': r += '\a'; break;
      case 'b': r += '\b'; break;
      case 'f': r += '\f'; break;
      case 'v': r += '\v'; break;
      case 'u':
      case 'U': {
        size_t n = e == 'u' ? 4 : 8;
        AppendUtf8(r, char32_t(std::strtoul(sortie.substr(i + 1, n).c_str(), nullptr, 16)));
        i += n;
        break;
      }
      default: r += e; break;
    }
  }
  return r;
}

bool TClientGdbus::Commande(const std::string& ligne) {
  std::string sortie;
  return Gdbus("Commande", {Litteral(ligne)}, sortie);
}

std::string TClientGdbus::Resultat() {
  std::string sortie;
  // An empty string also stands for a failed call.
  return Gdbus("Resultat", {}, sortie) ? ChaineGdbus(sortie) : std::string();
}
