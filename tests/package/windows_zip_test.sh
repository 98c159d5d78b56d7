#!/usr/bin/env bash
# The Windows download: the windows_zip target packs the Windows program, the Windows stub and
# the README in one folder named as the zip file, and nothing else; the programs as built.
#   windows_zip_test.sh build-folder zip-file bin-folder scratch
set -euo pipefail
build=$1 zip=$2 bin=$3 scratch=$4
cmake --build "$build" --target windows_zip >/dev/null
rm -rf "$scratch" && mkdir -p "$scratch"
cd "$scratch"
cmake -E tar xf "$zip"
folder=$(basename "$zip" .zip)
listing=$(find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
expected="./$folder ./$folder/README.txt ./$folder/talvosplit.exe ./$folder/talvostub-win64.exe ./$folder/talvostub.exe "
[ "$listing" = "$expected" ] || { echo "FAILED: the zip holds: $listing"; exit 1; }
# Both stubs, so that /sub and /sub:windows work where --help offers them.
for program in talvosplit.exe talvostub-win64.exe talvostub.exe; do
  cmp "$bin/$program" "$folder/$program" || { echo "FAILED: $program in the zip is not the one built"; exit 1; }
done
# Text in Windows' line endings: every line ends in CR LF.
if grep -q $'[^\r]$' "$folder/README.txt" || ! grep -q $'\r$' "$folder/README.txt"; then
  echo "FAILED: README.txt does not end its lines in CR LF"; exit 1
fi
echo "ok: $folder.zip"
