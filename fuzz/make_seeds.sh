#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora: OUT/<target>/ for fuzz_folder,
# fuzz_intake, fuzz_viewer, fuzz_search, fuzz_listing, fuzz_reader,
# fuzz_reader_input, fuzz_image, fuzz_hostile, fuzz_salvage, fuzz_add, fuzz_query, fuzz_profile and fuzz_imap. Folders are made with orvtool
# (the path to it is the second argument), documents from the sample
# letters and a few bytes written here: DOC files of both versions, an MHS
# message, a word-processor text area.
set -euo pipefail
out=$1
orvtool=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
letters=("$root"/samples/letters/*)
mkdir -p "$out"/{fuzz_folder,fuzz_intake,fuzz_viewer,fuzz_search,fuzz_listing,fuzz_reader,fuzz_reader_input,fuzz_image,fuzz_hostile,fuzz_salvage,fuzz_add,fuzz_query,fuzz_profile,fuzz_catalogue,fuzz_imap}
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

# fuzz_reader: a kind byte (1 mail, 2 mbox, 3 PDF, 4 DOCX, 5 ODT, 6 IMAGE; taken
# modulo 6 from 1), then the document. fuzz_reader_input: the bytes alone.
mail='Date: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: "Smith, Anna" <a@x.org>\nTo: =?UTF-8?B?SsO8cmdlbg==?= <j@x.org>\nSubject: =?ISO-8859-1?Q?R=E9union?=\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/html; charset=koi8-r\n\n<p>Hi &amp; bye</p>\n--b\nContent-Type: text/plain; name=a.txt\nContent-Transfer-Encoding: base64\n\nSGVsbG8=\n--b--\n'
mbox='From a@x Mon Jan  1 00:00:00 2024\n'"$mail"'\n>From x\n\nFrom b@x\n'"$mail"
pdf='%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>endobj\n4 0 obj<</Length 36>>stream\nBT /F1 12 Tf 20 100 Td (Hello) Tj ET\nendstream endobj\ntrailer<</Root 1 0 R/Info<</Title(T)/Author(A)>>>>\n%%EOF\n'
# A group, a raw KOI8-R subject, an HTML part with <meta charset> and cells.
groups='To: undisclosed-recipients:;\nSubject: \xf3\xde\xa3\xd4\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=c\n\n--c\nContent-Type: text\n\nplain\n--c\nContent-Type: text/html\n\n<meta charset="gb2312"><table><tr><td>a</td><td>\x81\x40</td></tr></table>\n--c--\n'
# PDFDocEncoding in the information dictionary, XMP metadata.
xmp='<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:CreateDate="2023-04-05"><dc:title><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>'
pdfmeta='%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n4 0 obj<</Type/Metadata/Subtype/XML/Length '"${#xmp}"'>>stream\n'"$xmp"'\nendstream endobj\ntrailer<</Root 1 0 R/Info<</Title(\\215q\\216 \\223 \\240)/Author(A)>>>>\n%%EOF\n'
kind=0
for name in mail mbox pdf; do
  printf '%b' "${!name}" > "$out/fuzz_reader_input/$name"
  { printf "\\x0$kind"; cat "$out/fuzz_reader_input/$name"; } > "$out/fuzz_reader/$name"
  kind=$((kind + 1))
done
printf '%b' "$groups" > "$out/fuzz_reader_input/groups"
{ printf '\x00'; cat "$out/fuzz_reader_input/groups"; } > "$out/fuzz_reader/groups"
printf '%b' "$pdfmeta" > "$out/fuzz_reader_input/pdfmeta"
{ printf '\x02'; cat "$out/fuzz_reader_input/pdfmeta"; } > "$out/fuzz_reader/pdfmeta"

# fuzz_image: little-endian TIFFs of one 16 × 16 page, one bit a pixel,
# its strip at offset 8: uncompressed (1), CCITT Group 3 (3) and Group 4
# (4), at fax resolution.
tiff() {  # tiff COMPRESSION: the directory follows the 32-byte strip
  printf 'II*\x00\x28\x00\x00\x00'
  printf '\xff\x00%.0s' $(seq 1 16)
  printf '\x0a\x00'
  printf '\x00\x01\x04\x00\x01\x00\x00\x00\x10\x00\x00\x00'  # width 16
  printf '\x01\x01\x04\x00\x01\x00\x00\x00\x10\x00\x00\x00'  # height 16
  printf '\x02\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00'  # 1 bit
  printf "\\x03\\x01\\x03\\x00\\x01\\x00\\x00\\x00\\x0$1\\x00\\x00\\x00"
  printf '\x06\x01\x03\x00\x01\x00\x00\x00\x00\x00\x00\x00'  # 0 is white
  printf '\x11\x01\x04\x00\x01\x00\x00\x00\x08\x00\x00\x00'  # strip at 8
  printf '\x16\x01\x04\x00\x01\x00\x00\x00\x10\x00\x00\x00'  # 16 rows
  printf '\x17\x01\x04\x00\x01\x00\x00\x00\x20\x00\x00\x00'  # 32 bytes
  printf '\x1a\x01\x05\x00\x01\x00\x00\x00\x08\x00\x00\x00'  # x resolution at 8
  printf '\x1b\x01\x05\x00\x01\x00\x00\x00\x08\x00\x00\x00'  # y resolution at 8
  printf '\x00\x00\x00\x00'
}
for c in 1 3 4; do tiff "$c" > "$out/fuzz_image/tiff$c"; done
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x00\x00\x00\x00' > "$out/fuzz_image/png"
printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9' > "$out/fuzz_image/jpeg"

# fuzz_hostile and fuzz_salvage: the folders above, sound and damaged the
# ways the tests damage them. put FILE OFFSET BYTES (printf escapes).
put() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
damaged() {  # damaged NAME SOURCE: a copy to damage
  cp "$work/$2" "$work/$1"
  echo "$work/$1"
}
f=$(damaged FIRST0.ORV LETTERS.ORV); put "$f" 2 '\x00\x00\x00\x00'
f=$(damaged INHEADER.ORV LETTERS.ORV); put "$f" 2 '\x0a\x00\x00\x00'
f=$(damaged OVERLAP.ORV LETTERS.ORV); put "$f" 390 '\x04\x41\x00\x00'
f=$(damaged LOOP.ORV BLOCKS.ORV); put "$f" 256 '\x00\x01\x00\x00'
f=$(damaged AHEAD.ORV LETTERS.ORV); put "$f" 13 '\x40\x00'
f=$(damaged LEFTOVER.ORV LETTERS.ORV); printf 'half an addition' >> "$f"
f=$(damaged CUTEND.ORV LETTERS.ORV); truncate -s -1 "$f"
f=$(damaged NOCHAIN.ORV BLOCKS.ORV); put "$f" 256 '\xff\xff\xff\x00'
f=$(damaged NOEND.ORV LETTERS.ORV); put "$f" 16644 '\x41\x41\x41\x41'
f=$(damaged HIDDEN.ORV LETTERS.ORV); put "$f" 260 '\x00\x00'
for f in EMPTY LETTERS BLOCKS FIRST0 INHEADER OVERLAP LOOP AHEAD LEFTOVER CUTEND NOCHAIN NOEND \
  HIDDEN; do
  cp "$work/$f.ORV" "$out/fuzz_hostile/$f.ORV"
  cp "$work/$f.ORV" "$out/fuzz_salvage/$f.ORV"
  cp "$work/$f.ORV" "$out/fuzz_add/$f.ORV"
done
# A volume record that runs to the end of the file.
{ head -c 16644 "$work/EMPTY.ORV"; printf 'ARCHIVE1\\LETTERS'; } > "$work/RECORD.ORV"
put "$work/RECORD.ORV" 260 '\x01\x00\x04\x41\x00\x00'
put "$work/RECORD.ORV" 365 '\x02\x00'
put "$work/RECORD.ORV" 13 '\x01\x00'
cp "$work/RECORD.ORV" "$out/fuzz_hostile/RECORD.ORV"
cp "$work/RECORD.ORV" "$out/fuzz_salvage/RECORD.ORV"

# fuzz_catalogue: catalogues naming the three documents "first", "second"
# and "third" of the target's folder, with every field, and broken lines.
h1=$(printf first | sha256sum | cut -c1-64)
h2=$(printf second | sha256sum | cut -c1-64)
{
  echo 'Orvane catalogue 1'
  echo '# a comment'
  echo "1 $h1 name: Correspondence 2026-03.docx"
  echo "1 $h1 tag: +tax"
  echo "2 $h2 to: Bestellannahme der Firma M\xc3\xbcller"
  echo "2 $h2 from: Anna"
  echo "2 $h2 subject: Best\xc3\xa4tigung Ihrer Bestellung"
  echo "1 $h1 tag: -tax"
  echo "2 $h2 note: paid on 3 April"
  echo "3 $h1 tag: +wrong"
  echo "9 $h1 tag: +none"
  echo "2 $h2 tag tax"
  echo "2 $h2 fetched: imaps://jo@mail.example/INBOX 1798191204 17 <a1@mail.example>"
  echo "2 $h2 fetched: imap://jo@h:1143/Sent%%20Items 7 2 -"
  echo "1 $h1 fetched: imaps://jo@h/INBOX 7 01 <a@h>"
} | while IFS= read -r l; do printf -- "$l\n"; done > "$out/fuzz_catalogue/c0"
printf 'Orvane catalogue 1\r\n1 %s tag: +a\r\n' "$h1" > "$out/fuzz_catalogue/c1"
printf 'Orvane catalogue 2\n1 %s tag: +a\n' "$h1" > "$out/fuzz_catalogue/c2"

# fuzz_query: queries of every form, and malformed ones.
n=0
for q in 'rent' 'rent* lease' '"the rent"' 'from:anna subject:"the rent"' 'name:letter.txt' \
         'kind:mail date:2026-03' 'date:2026-03-01..2026-03-31' 'date:..1999-12-31' \
         '(rent OR lease) -draft' 'm\xc3\xbcller \xe6\x9d\xb1\xe4\xba\xac' '"from anna' 'OR' 'to:' '- x'; do
  printf -- "$q" > "$out/fuzz_query/q$((n++))"
done

# fuzz_profile: a profile with every key of its own sections.
printf '[ORV]\nextexsion=.TXT\nDefaultSpecs=*.TXT\nFolderExtension=.ORV\nSETTINGS=57215\nDefaultFolder=/home/ann/LETTERS.ORV\nDefaultPath=/home/ann/\nMainWindow=10,20,800,600\nViewerSize=400,300\n[windows]\ndevice=Orvane PDF,PDF,/tmp/out.pdf\n[Extensions]\nTXT=xdg-open ^.TXT\ndoc=\n' \
  > "$out/fuzz_profile/full.ini"

# fuzz_imap: a mail server's answers, an address, a message.
printf '* FLAGS (\\Seen)\r\n* 3 EXISTS\r\n* OK [UIDVALIDITY 1798191204] UIDs valid\r\n' > "$out/fuzz_imap/examine"
printf '* SEARCH 2 3 5 4294967295\r\n' > "$out/fuzz_imap/search"
printf '* LIST (\\HasNoChildren) "." INBOX\r\n* LIST () "/" "Sent Items"\r\n* LIST (\\Noselect) NIL {5}\r\n' > "$out/fuzz_imap/list"
printf 'imaps://jo%%40example.com@Mail.Example:1993/Sent%%20Items' > "$out/fuzz_imap/address"
printf 'Subject: x\r\nMessage-ID:\r\n <a@\r\n\tb>\r\n\r\nbody\r\n' > "$out/fuzz_imap/message"
