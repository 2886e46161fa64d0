#!/bin/bash
# A client script drives the program over a private session bus, the way a
# user's script would: the program started as the automation server on the
# simulated board, the real gdbus client.
#   bout_en_bout.sh KALDER_BINARY CLIENT_LONG   (run inside dbus-run-session)
set -u
kalder=$1
client_long=$2
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$(mktemp -d)
export XDG_DATA_HOME=$XDG_CONFIG_HOME
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$XDG_CONFIG_HOME"' EXIT
mkdir -p "$XDG_CONFIG_HOME/brenmar"
cat > "$XDG_CONFIG_HOME/brenmar/registry.reg" <<'REG'
Kalder registry 1 (UTF-8)

[Software\Brenmar\Kalder]
"Simulation"="Orve-V02 16/01/2003"

[Software\Brenmar\Link\Ports]
"COM1"="/nonexistent/ttyK1"
REG

echec() { echo "FAIL: $*"; exit 1; }
appel() { gdbus call --session -d com.brenmar.Kalder -o /KalderServer -m "com.brenmar.Kalder.IKalderServer.$1" "${@:2}"; }
commande() { appel Commande "$1" >/dev/null || echec "Commande $1"; }
# Reads Resultat until N final lines (".", "!" or "?" first; 1 by default)
# have come, for at most 20 s; prints the replies joined by "\r".
attendre() {
  local voulu=${1:-1} tout="" r
  for _ in $(seq 200); do
    r=$(appel Resultat) || echec "Resultat"
    r=${r#(\'}; r=${r%\',)}
    [ -n "$r" ] && tout="$tout${tout:+\\r}$r"
    if [ "$(sed 's/\\r/\n/g' <<<"$tout" | grep -c '^[.!?]')" -ge "$voulu" ]; then
      echo "$tout"
      return
    fi
    sleep 0.1
  done
  echec "no final reply: $tout"
}

"$kalder" -Embedding >"$XDG_CONFIG_HOME/sortie" 2>&1 &
pid=$!
for _ in $(seq 200); do
  gdbus introspect --session -d com.brenmar.Kalder -o /KalderServer >/dev/null 2>&1 && break
  kill -0 $pid 2>/dev/null || echec "the server stopped: $(cat "$XDG_CONFIG_HOME/sortie")"
  sleep 0.1
done
gdbus introspect --session -d com.brenmar.Kalder -o /KalderServer | grep -q 'Resultat(out s' || echec "introspection"

commande "Version"
r=$(attendre); [[ "$r" == .Version\ * ]] || echec "Version: $r"

commande "ouvre ?"
r=$(attendre); [[ "$r" == ';COM1\r'* && "$r" == *'\r.Ouvre' ]] || echec "Ouvre ?: $r"

# The next line sent at once waits for the end of the scan: each final
# reply answers its own line.
commande "Ouvre COM1"
commande "Version"
r=$(attendre 2); [[ "$r" == *';Trouve '* && "$r" == *'.Ouvre COM1\r.Version '* ]] || echec "Ouvre COM1: $r"

# The parameter commands go to the board's grid window.
commande "LitParametres 0,000B,Inconnu"
r=$(attendre); [ "$r" = ';Parametre inconnu: Inconnu\r!LitParametres' ] || echec "LitParametres unknown: $r"
# A value of this run: the simulated board keeps its memory between runs.
v=$(printf '%02X' $(( RANDOM % 200 + 32 )))
commande "EcritParametres 0,000B:$v"
r=$(attendre); [ "$r" = ".EcritParametres 000B=$v" ] || echec "EcritParametres: $r"
commande "litparametres 0,000B"
r=$(attendre); [ "$r" = ".LitParametres 000B=$v" ] || echec "LitParametres: $r"
commande "LitVersFichier 0,Parametres,$XDG_CONFIG_HOME/orve.txt"
r=$(attendre); [ "$r" = '.LitVersFichier' ] || echec "LitVersFichier: $r"
grep -q "^000B *| *|$v" "$XDG_CONFIG_HOME/orve.txt" || echec "parameter file: $(head -c 300 "$XDG_CONFIG_HOME/orve.txt")"
commande "LitParametres 9.9,000B"
r=$(attendre); [ "$r" = '!LitParametres' ] || echec "no such address: $r"

# Calls that do not match the interface fail with the error that says why,
# and take none of the replies waiting.
commande "Version"
sleep 0.5
while IFS='|' read -r methode arguments attendu; do
  r=$(dbus-send --session --print-reply --dest=com.brenmar.Kalder /KalderServer \
        "com.brenmar.Kalder.IKalderServer.$methode" $arguments 2>&1)
  [[ "$r" == "Error org.freedesktop.DBus.Error.$attendu:"* ]] || echec "$methode $arguments: $r"
done <<'APPELS'
Bidule||UnknownMethod
Commande|int32:3|InvalidArgs
Commande|string:Version string:Ferme|InvalidArgs
Resultat|string:x|InvalidArgs
APPELS
r=$(attendre); [[ "$r" == .Version\ * ]] || echec "replies after bad calls: $r"

commande "Bidule 42"
r=$(attendre); [ "$r" = '?Bidule 42' ] || echec "unknown: $r"

# A line far over the length a command may have is refused at once, and the
# server goes on answering, the bus's own ping included.
r=$(timeout 60 "$client_long" 67108864) || echec "64 MiB line: $r"
[[ "$r" == ';Commande trop longue'*'!xxxx'* ]] || echec "64 MiB line refused: $r"
gdbus call --session -d com.brenmar.Kalder -o /KalderServer -m org.freedesktop.DBus.Peer.Ping >/dev/null \
  || echec "no ping after a long line"

# Two lines before any reply is read: both run, in turn.
commande "ChargeNumero 0123456789"
commande "Truc"
r=$(attendre 2); [ "$r" = '.ChargeNumero\r?Truc' ] || echec "two commands: $r"
r=$(appel Resultat); [ "$r" = "('',)" ] || echec "read twice: $r"

commande "Ferme"
r=$(attendre); [ "$r" = '.Ferme' ] || echec "Ferme: $r"

# A second server leaves the first one in charge.
timeout 60 "$kalder" -Embedding >/dev/null 2>&1
rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || echec "a second server started (exit $rc)"

# The session ends (SIGTERM): the program quits as by its own command, the
# simulated board's memory is saved, and a new server finds the value written.
kill -TERM $pid
wait $pid || echec "the server did not end cleanly on SIGTERM"
"$kalder" -Embedding >>"$XDG_CONFIG_HOME/sortie" 2>&1 &
pid=$!
for _ in $(seq 200); do
  gdbus introspect --session -d com.brenmar.Kalder -o /KalderServer >/dev/null 2>&1 && break
  sleep 0.1
done
commande "Ouvre COM1"
attendre >/dev/null
commande "LitParametres 0,000B"
r=$(attendre); [ "$r" = ".LitParametres 000B=$v" ] || echec "value after a restart: $r"
commande "Ferme"
attendre >/dev/null

# "/REGSERVER": a client on a fresh bus starts the program by its first call.
"$kalder" /REGSERVER || echec "/REGSERVER"
[ -f "$XDG_DATA_HOME/dbus-1/services/com.brenmar.Kalder.service" ] || echec "no activation file"
dbus-run-session -- bash -c '
  set -u
  appel() { gdbus call --session -d com.brenmar.Kalder -o /KalderServer -m "com.brenmar.Kalder.IKalderServer.$1" "${@:2}"; }
  appel Commande "Version" >/dev/null || { echo "FAIL: activation"; exit 1; }
  serveur=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetConnectionUnixProcessID com.brenmar.Kalder | sed "s/.*uint32 \([0-9]*\).*/\1/")
  trap "kill $serveur" EXIT
  for _ in $(seq 200); do
    appel Resultat | grep -q "^(.\.Version " && exit 0
    sleep 0.1
  done
  exit 1' || echec "activation by the bus"
"$kalder" /UNREGSERVER || echec "/UNREGSERVER"
[ ! -e "$XDG_DATA_HOME/dbus-1/services/com.brenmar.Kalder.service" ] || echec "activation file left"
echo "OK"
