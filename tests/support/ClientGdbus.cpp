#include "ClientGdbus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "tests/support/EventLoop.h"
#include "tests/support/Processus.h"

namespace {

const char* const kInterface = "com.brenmar.Kalder.IKalderServer.";

// Runs gdbus on the object; its standard output, and whether it succeeded.
bool Gdbus(const std::string& methode, const std::vector<std::string>& arguments, std::string& sortie) {
  std::vector<std::string> args = {"gdbus", "call", "--session", "-d", "com.brenmar.Kalder",
                                   "-o", "/KalderServer", "-m", kInterface + methode};
  args.insert(args.end(), arguments.begin(), arguments.end());
  int tube = -1;
  pid_t pid = LancerAvecSortie(args, tube, true);
  if (pid < 0) return false;
  fcntl(tube, F_SETFL, fcntl(tube, F_GETFL) | O_NONBLOCK);
  int statut = 0;
  auto lire = [&] {
    char tampon[4096];
    for (ssize_t n; (n = read(tube, tampon, sizeof tampon)) > 0;) sortie.append(tampon, size_t(n));
  };
  bool fini = ProcessEventsUntil(
      [&] {
        lire();
        return waitpid(pid, &statut, WNOHANG) == pid;
      },
      10000);
  if (!fini) {
    kill(pid, SIGKILL);
    waitpid(pid, &statut, 0);
  }
  lire();
  close(tube);
  return fini && WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

// A text as a GVariant string literal.
std::string Litteral(const std::string& texte) {
  std::string r = "'";
  for (char c : texte) {
    if (c == '\'' || c == '\\') r += '\\';
    r += c;
  }
  return r + "'";
}

void AjouterUtf8(std::string& r, unsigned long u) {
  if (u < 0x80) {
    r += char(u);
  } else if (u < 0x800) {
    r += char(0xC0 | (u >> 6));
    r += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    r += char(0xE0 | (u >> 12));
    r += char(0x80 | ((u >> 6) & 0x3F));
    r += char(0x80 | (u & 0x3F));
  } else {
    r += char(0xF0 | (u >> 18));
    r += char(0x80 | ((u >> 12) & 0x3F));
    r += char(0x80 | ((u >> 6) & 0x3F));
    r += char(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::string ChaineGdbus(const std::string& sortie) {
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
        AjouterUtf8(r, std::strtoul(sortie.substr(i + 1, n).c_str(), nullptr, 16));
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
  return Gdbus("Resultat", {}, sortie) ? ChaineGdbus(sortie) : std::string();
}
