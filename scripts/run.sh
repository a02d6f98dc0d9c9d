#!/usr/bin/env bash
# Builds the program and starts it. On a machine with no parallel port it starts it with the
# virtual demo board (--virtual-board), and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

args=("$@")
if ! compgen -G "/proc/sys/dev/parport/parport*" >/dev/null && ! compgen -G "/dev/parport*" >/dev/null; then
    case " $* " in
        *" --virtual-board "*) ;;
        *)
            echo "No parallel port on this machine: starting with the virtual demo board (--virtual-board)." >&2
            args=(--virtual-board "${args[@]}")
            ;;
    esac
fi
exec "${BUILD_DIR:-build}/app/demoboard" "${args[@]}"
