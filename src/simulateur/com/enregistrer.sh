#!/bin/sh
# Registers the in-process server in the Wine prefix of the build.
# enregistrer.sh LANCEUR DLL PROGID CLSID [PROGID CLSID]...
set -eu
lanceur=$1
dll=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
chemin=$("$lanceur" winepath -w "$dll" | tr -d '\r')
while [ $# -ge 2 ]; do
  "$lanceur" reg add "HKCR\\$1\\CLSID" /ve /d "$2" /f >/dev/null
  "$lanceur" reg add "HKCR\\CLSID\\$2\\InprocServer32" /ve /d "$chemin" /f >/dev/null
  "$lanceur" reg add "HKCR\\CLSID\\$2\\InprocServer32" /v ThreadingModel /d Apartment /f >/dev/null
  shift 2
done
