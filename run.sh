#!/usr/bin/env bash
# Installs what is missing, builds vortex and its content, and starts the demo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/app/vortex ] || [ ! -f build/assets/demo.dat ]; then
  echo "run.sh: the demo program and its content are not built yet; nothing to start." >&2
  exit 1
fi
cd build/assets
exec ../app/vortex
