#!/bin/sh
# The layers, as the sources include them (tests left out): platform/ includes
# nothing of the system; the libraries include no agent; agents and launchers
# reach Linux only through platform/, so they include no header of its calls.
cd "$(dirname "$0")/.." || exit 2
status=0
report() {  # report WHAT PATTERN FOLDER...
  what=$1 pattern=$2
  shift 2
  found=$(grep -rlE --include='*.cpp' --include='*.h' --include='*.c' --exclude-dir=tests "$pattern" "$@")
  if [ -n "$found" ]; then
    echo "$what:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
}
report "platform/ includes the system" '#include "(netlib|dataset|eventwriter|windataset|agents|launchers|tools)/' platform
report "a library includes an agent" '#include "agents/' netlib dataset eventwriter windataset
report "an agent calls Linux past platform/" \
  '#include <(unistd|fcntl|dirent|poll|signal|pthread|spawn|dlfcn)\.h>|#include <sys/' agents launchers
exit $status
