#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora: OUT/<target>/ for fuzz_folder,
# fuzz_intake, fuzz_viewer, fuzz_search and fuzz_listing. Folders are made with orvtool
# (the path to it is the second argument), documents from the sample
# letters and a few bytes written here: DOC files of both versions, an MHS
# message, a word-processor text area.
set -euo pipefail
out=$1
orvtool=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
letters=("$root"/samples/letters/*)
mkdir -p "$out"/{fuzz_folder,fuzz_intake,fuzz_viewer,fuzz_search,fuzz_listing}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A DOC file: identifier, zeros up to the table pointer (268 for version
# 1, 280 for version 2), the pointer 512, zeros, and at 512 the string
# table: what the version skips, title, subject, two strings, author.
doc() {  # doc FILE ID_BYTES POINTER_OFFSET SKIPPED
  local file=$1 id=$2 at=$3 skipped=$4
  { printf "$id"; head -c $((at - 2)) /dev/zero; printf '\x00\x02\x00\x00'
    head -c $((512 - at - 4)) /dev/zero
    printf "$skipped"'\x05Title\x07Subject\x01c\x01d\x06Author'; } > "$file"
}
doc "$work/V1.DOC" '\x9b\xa5' 268 '\x00\x00\x01a\x01b'
doc "$work/V2.DOC" '\xdb\xa5' 280 '\x00\x01a\x01b\x01c'
printf '\x03\x0aTo: Jo\r\nFrom: Al\r\nSubject: Hi\r\n\r\nbody\r\n' > "$work/MAIL.TXT"
# A word-processor document whose text area (from 384, length at 52) holds a line.
{ printf '\xdb\xa5'; head -c 50 /dev/zero; printf '\x0c\x00\x00\x00'; head -c 328 /dev/zero
  printf 'Dear Sir,\r\nok'; } > "$work/AREA.DOC"
docs=("${letters[@]}" "$work/V1.DOC" "$work/V2.DOC" "$work/MAIL.TXT" "$work/AREA.DOC")

for f in "${docs[@]}"; do
  name=$(basename "$f")
  cp "$f" "$out/fuzz_intake/$name"
  # fuzz_viewer: limits 56 and 56, stored (2: named .DOC), then the bytes.
  { printf '\x38\x38'; case "$name" in *.DOC) printf '\x02' ;; *) printf '\x00' ;; esac; cat "$f"; } \
    > "$out/fuzz_viewer/$name"
done
printf '\x38\x38\x01ARCHIVE1\\LETTERS\\' > "$out/fuzz_viewer/EXTERNAL"

# fuzz_search: options, search text, 0xFF, documents separated by 0xFF.
for opts in '\x03' '\x02' '\x06' '\x81'; do
  { printf "$opts"; printf 'rent'; for f in "${letters[@]}"; do printf '\xff'; cat "$f"; done; } \
    > "$out/fuzz_search/letters-$(printf "$opts" | od -An -tx1 | tr -d ' ')"
done

# fuzz_listing: sort choice, filter text, then records (ID, size, date
# bytes; To, From, Subject, name split at 0xFE) separated by 0xFF.
for sort in '\x06' '\x84' '\x02'; do
  { printf "$sort"; printf 'harold'
    printf '\xff\x02\x00\x10\x00\x07\x03\x5cHarold\xfeAnn\xfeRent\xfeRENT    TXT '
    printf '\xff\x01\x00\x20\x00\x01\x0c\x63\xc3\x89mile\xfeharold\xfeLe loyer\xfeLOYER   DOC '
    printf '\xff\x03\x00\x10\x00\x07\x03\x5c\xc9MILE\xfeBob\xfeRent\xfe'; } \
    > "$out/fuzz_listing/three-$(printf "$sort" | od -An -tx1 | tr -d ' ')"
done

"$orvtool" new "$work/EMPTY.ORV" > /dev/null
cp "$work/EMPTY.ORV" "$out/fuzz_folder/EMPTY.ORV"
"$orvtool" new "$work/LETTERS.ORV" > /dev/null
"$orvtool" add "$work/LETTERS.ORV" "${docs[@]}" > /dev/null
cp "$work/LETTERS.ORV" "$out/fuzz_folder/LETTERS.ORV"
# 130 documents: a second block behind the first 128.
"$orvtool" new "$work/BLOCKS.ORV" > /dev/null
for i in $(seq 1 130); do printf 'To: %s\r\n' "$i" > "$work/D$i.TXT"; done
"$orvtool" add "$work/BLOCKS.ORV" "$work"/D*.TXT > /dev/null
cp "$work/BLOCKS.ORV" "$out/fuzz_folder/BLOCKS.ORV"
