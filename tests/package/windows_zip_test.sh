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
listing=$(find . -mindepth 1 | sort | tr '\n' ' ')
expected="./$folder ./$folder/README.txt ./$folder/talvosplit.exe ./$folder/talvostub-win64.exe "
[ "$listing" = "$expected" ] || { echo "FAILED: the zip holds: $listing"; exit 1; }
for program in talvosplit.exe talvostub-win64.exe; do
  cmp "$bin/$program" "$folder/$program" || { echo "FAILED: $program in the zip is not the one built"; exit 1; }
done
echo "ok: $folder.zip"
