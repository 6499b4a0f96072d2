#!/usr/bin/env bash
# The system's main job on the bundled sample. Until the administration tool
# and the server exist, it shows the error-code printer.
set -euo pipefail
prefix=${1:-install}
"$prefix/bin/quarvel_error_code" -4015
