#!/usr/bin/env bash
# Checks the compression example on small files made here: WAV files laid
# out in the ways the format allows (chunks before and between the ones it
# needs, an odd-sized one with its pad byte, two channels, the extensible
# header) and a NIfTI-1 volume must each give one row of its table, with
# the samples counted right, the zstd size of the samples as zstd's own
# command gives it, and that of their planes, made here by a model written
# from the layout bitplanes.h states, as zstd's command gives it too; files
# that are not 16-bit PCM or 16-bit voxels, or are cut short, must be refused
# with the reason, and no row.
# Exits 77 (skipped) when the example was not built (no libzstd for this
# build's processor), or zstd or perl is missing.
# Usage: compress.sh PROGRAM|- [EMULATOR...]
set -euo pipefail
program=$1
shift
emulator=("$@")

if [ "$program" = - ]; then
    echo "SKIPPED: the compression example is not built: no libzstd (Debian's libzstd-dev) for this build's processor" >&2
    exit 77
fi
program=$(realpath "$program")
for tool in zstd perl; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: no $tool (Debian's zstd and perl) to check the example against" >&2
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The files, each NAME with, for those to be read, NAME.samples (the sample
# bytes) and NAME.planes (their planes, by the model).
perl -e '
use strict;
use warnings;
srand(2026);
# n samples: a slow wave with a little noise, as a recording has.
sub signal { my ($n) = @_; pack("s<*", map { int(3000 * sin($_ / 15) + rand(16) - 8) } 0 .. $n - 1) }
sub chunk { my ($id, $body) = @_; $id . pack("V", length $body) . $body . (length($body) % 2 ? "\0" : "") }
sub riff { "RIFF" . pack("V", 4 + length join("", @_)) . "WAVE" . join("", @_) }
sub fmt { my ($format, $channels, $bits, $extra) = @_;
    chunk("fmt ", pack("v v V V v v", $format, $channels, 48000, 48000 * $channels * $bits / 8,
        $channels * $bits / 8, $bits) . ($extra // "")) }
# The extensible header: 22 more bytes, ending in the subformat GUID, whose
# first two bytes are the format code.
sub extensible { my ($code) = @_; pack("v v V v", 22, 16, 4, $code) . "\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71" }
# Planes of 16-bit elements: plane 8b + c holds bit c of byte b of each,
# element i at bit i % 8 of byte i / 8.
sub planes { my ($bytes) = @_; my $n = length($bytes) / 2; my $stride = int(($n + 7) / 8); my $out = "";
    for my $p (0 .. 15) {
        my @plane = (0) x $stride;
        for my $i (0 .. $n - 1) {
            $plane[$i >> 3] |= ((ord(substr($bytes, 2 * $i + ($p >> 3), 1)) >> ($p & 7)) & 1) << ($i & 7);
        }
        $out .= pack("C*", @plane);
    }
    $out }
sub save { my ($name, $content) = @_; open(my $f, ">:raw", $name) or die; print $f $content; close $f }
sub readable { my ($name, $file, $samples) = @_; save($name, $file); save("$name.samples", $samples);
    save("$name.planes", planes($samples)) }

my $mono = signal(1001);
readable("mono.wav", riff(fmt(1, 1, 16), chunk("data", $mono)), $mono);
my $chunks = signal(2000);
readable("chunks.wav", riff(chunk("LIST", "odd"), fmt(1, 1, 16), chunk("fact", pack("V", 2000)),
    chunk("data", $chunks)), $chunks);
my $stereo = signal(1400);
readable("stereo.wav", riff(fmt(1, 2, 16), chunk("data", $stereo)), $stereo);
my $extensible = signal(512);
readable("extensible.wav", riff(fmt(0xfffe, 1, 16, extensible(1)), chunk("data", $extensible)),
    $extensible);
# NIfTI-1: a 348-byte header, 4 bytes of extension flags, the voxels.
my $voxels = signal(300);
sub nifti { my ($datatype, $bits) = @_; my $h = pack("V", 348) . ("\0" x 36) . pack("v8", 3, 10, 10, 3, 1, 1, 1, 1)
    . ("\0" x 14) . pack("v v", $datatype, $bits) . ("\0" x 34) . pack("f<", 352);
    $h . ("\0" x (344 - length $h)) . "n+1\0" . ("\0" x 4) }
readable("volume.nii", nifti(4, 16) . $voxels, $voxels);

save("8bit.wav", riff(fmt(1, 1, 8), chunk("data", "x" x 100)));
save("float.wav", riff(fmt(0xfffe, 1, 32, extensible(3)), chunk("data", "\0" x 400)));
save("cut.wav", substr(riff(fmt(1, 1, 16), chunk("data", $mono)), 0, 1000));
save("nodata.wav", riff(fmt(1, 1, 16), chunk("LIST", "info")));
save("float.nii", nifti(16, 32) . ("\0" x 1200));
save("text.txt", "neither\n");
'

bad=0
fault() {
    echo "$*" >&2
    bad=1
}
size() { wc -c <"$1" | tr -d ' '; }
# What zstd's own command makes of a file at level 3, without the checksum
# the library's one-shot call leaves out.
zstdsize() { zstd -q -3 --no-check -c "$1" | wc -c | tr -d ' '; }

header="file                 kind    samples     bytes   zstd -3  planes, zstd -3  smaller"
readable=(mono.wav chunks.wav stereo.wav extensible.wav volume.nii)
if "${emulator[@]}" "$program" "${readable[@]}" >table.txt 2>errors.txt; then
    cat table.txt
    [ "$(head -1 table.txt)" = "$header" ] || fault "the table's header is \"$(head -1 table.txt)\""
    [ "$(wc -l <table.txt)" -eq $((1 + ${#readable[@]})) ] || fault "the table has not one row a file"
    for name in "${readable[@]}"; do
        kind=$([[ $name == *.wav ]] && echo wav || echo nifti)
        bytes=$(size "$name.samples")
        raw=$(zstdsize "$name.samples")
        planes=$(zstdsize "$name.planes")
        smaller=$(awk -v r="$raw" -v p="$planes" 'BEGIN { printf "%.1f", 100 * (r - p) / r }')
        want="$name $kind $((bytes / 2)) $bytes $raw $planes $smaller %"
        got=$(awk -v name="$name" '$1 == name { $1 = $1; print }' table.txt)
        [ "$got" = "$want" ] || fault "$name: the row reads \"$got\", where it should read \"$want\""
    done
else
    cat errors.txt >&2
    fault "the example refuses files it should read"
fi

# refused FILE REASON: no row, an error, and the reason.
refused() {
    if "${emulator[@]}" "$program" "$1" >table.txt 2>errors.txt; then
        fault "$1: read, where it should be refused ($2)"
    elif [ "$(wc -l <table.txt)" -ne 1 ] || ! grep -qF "$1: $2" errors.txt; then
        fault "$1: refused without a row, saying \"$2\"? It printed $(cat table.txt errors.txt)"
    else
        echo "$1: refused: $(cat errors.txt)"
    fi
}
refused 8bit.wav "its samples are not 16-bit"
refused float.wav "its samples are not PCM"
refused cut.wav "a chunk runs past the end of the file"
refused nodata.wav "it has no data chunk"
refused float.nii "its voxels are not 16-bit integers"
refused text.txt "it is neither a WAV file nor a NIfTI-1 image"
exit "$bad"
