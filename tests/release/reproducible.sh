#!/bin/sh
# SPDX-License-Identifier: MIT
# make dist-reproducible: `make dist` run on two fresh clones of the same
# commit, at paths of different lengths, one after the other; the archives
# and SHA256SUMS must be the same bytes.  Where they are not, the files that
# differ inside are listed.  Only committed work is compared.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
out=$top/build/reproducible
commit=$(git rev-parse HEAD)
jobs=${JOBS:-5}
rm -rf "$out"
mkdir -p "$out"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "dist-reproducible: note: uncommitted changes are not in the clones; comparing $commit"

for clone in first second-clone-at-a-longer-path; do
  git clone --quiet --no-checkout "$top" "$out/$clone"
  git -C "$out/$clone" checkout --quiet --detach "$commit"
  make --no-print-directory -C "$out/$clone" dist JOBS="$jobs" > "$out/$clone.log" 2>&1 ||
    { tail -n 30 "$out/$clone.log"; echo "dist-reproducible: FAILED: make dist in $out/$clone"; exit 1; }
done

first=$out/first/dist
second=$out/second-clone-at-a-longer-path/dist
if diff -r "$first" "$second" > /dev/null; then
  echo "dist-reproducible: two clean clones of $commit gave the same bytes:"
  (cd "$first" && for file in *.tar.gz *.zip; do
     printf '  %-45s %8d bytes  %s\n' "$file" "$(wc -c < "$file")" "$(sha256sum "$file" | cut -d' ' -f1)"
   done)
  exit 0
fi
echo "dist-reproducible: FAILED: the two clones' archives differ"
for archive in "$first"/*.tar.gz "$first"/*.zip; do
  file=$(basename "$archive")
  cmp -s "$archive" "$second/$file" && continue
  echo "  $file differs; inside:"
  for side in first second; do
    mkdir -p "$out/unpacked-$side/$file"
    if [ $side = first ]; then from=$first; else from=$second; fi
    case $file in
      *.zip) unzip -q "$from/$file" -d "$out/unpacked-$side/$file" ;;
      *) tar -xzf "$from/$file" -C "$out/unpacked-$side/$file" ;;
    esac
  done
  diff -rq "$out/unpacked-first/$file" "$out/unpacked-second/$file" | sed 's/^/    /' || true
done
exit 1
