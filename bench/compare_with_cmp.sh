#!/usr/bin/env bash
# Times duoscan against GNU cmp on generated file pairs: equal files, sparse differences,
# dense differences, and a range far past 4 GiB.
#
#   bench/compare_with_cmp.sh [duoscan-binary [work-directory]]
#
# Each command runs 3 times; the table shows the best wall time in seconds. Both programs
# write their report to a file in the work directory (cmp treats /dev/null specially).
# The generated files are deleted at the end.
set -euo pipefail

duoscan=${1:-build/duoscan}
parent=${2:-${TMPDIR:-/tmp}}
runs=3
mib=1048576

[[ -x $duoscan ]] || { echo "no duoscan binary at $duoscan" >&2; exit 1; }
duoscan=$(cd "$(dirname "$duoscan")" && pwd)/$(basename "$duoscan")
command -v cmp >/dev/null || { echo "cmp is not installed" >&2; exit 1; }

# About 4.5 GB at the peak: the 1 GiB pair, the dense report and the smaller pairs.
need_kb=$((6 * 1024 * 1024))
free_kb=$(df -Pk "$parent" | awk 'NR == 2 { print $4 }')
df -h "$parent"
if ((free_kb < need_kb)); then
  echo "need 6 GB free in $parent, have $((free_kb / 1024 / 1024)) GB" >&2
  exit 1
fi

dir=$(mktemp -d "$parent/duoscan-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

now() { date +%s.%N; }

# Best wall time of $runs runs of "$@", output to the file named by $out, or through a
# pipe to cat when $out is "pipe".
best_time() {
  local best="" start end t
  for ((i = 0; i < runs; i++)); do
    # Truncating a large earlier report would be timed too.
    rm -f "$out"
    start=$(now)
    if [[ $out == pipe ]]; then
      "$@" </dev/zero | cat >/dev/null || true
    else
      "$@" </dev/zero >"$out" || true
    fi
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [[ -z $best ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

# Changes the byte at each given offset of a file to another value.
flip_bytes() {
  local file=$1 offset
  shift
  for offset in "$@"; do
    dd if="$file" bs=1 skip="$offset" count=1 status=none |
      tr '\000-\377' '\001-\377\000' |
      dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
  done
}

echo "making files in $dir ..."
head -c $((64 * mib)) /dev/urandom >chunk
for ((i = 0; i < 16; i++)); do cat chunk; done >equal1
cp equal1 equal2
head -c $((200 * mib)) equal1 >sparse1
cp sparse1 sparse2
sparse_offsets=()
for ((k = 0; k < 200; k++)); do sparse_offsets+=($((k * mib + 12345 + k * 7))); done
flip_bytes sparse2 "${sparse_offsets[@]}"
head -c $((20 * mib)) chunk >dense1
tr '\000-\377' '\001-\377\000' <dense1 >dense2
rm chunk
# Two 4.5 GiB files that are holes but for 100 bytes of the second past 4 GiB.
far_start=$((4096 * mib))
far_end=$((far_start + 256 * mib - 1))
truncate -s $((4608 * mib)) far1 far2
for ((k = 0; k < 100; k++)); do
  printf 'A' | dd of=far2 bs=1 seek=$((far_start + k * 2 * mib + 999)) conv=notrunc status=none
done
# Into the page cache before anything is timed.
cat equal1 equal2 sparse1 sparse2 dense1 dense2 >/dev/null

rows=()
# name, file 1, file 2, whether plain cmp is timed too
measure() {
  local name=$1 f1=$2 f2=$3 plain=$4 size t_duo t_cmpl t_cmp="-" n_duo n_cmp
  size=$(stat -c %s "$f1")
  out=out.duoscan t_duo=$(best_time "$duoscan" "$f1" "$f2" "/E:$size")
  n_duo=$(grep -c '^OFFSET' out.duoscan || true)
  out=out.cmp t_cmpl=$(best_time cmp -l "$f1" "$f2")
  n_cmp=$(wc -l <out.cmp)
  if [[ $plain == yes ]]; then out=out.cmp t_cmp=$(best_time cmp "$f1" "$f2"); fi
  rm -f out.duoscan out.cmp
  rows+=("$(printf '%-30s %10s %10s %10s %8s %10s %10s' "$name" "$t_duo" "$t_cmpl" "$t_cmp" \
    "$(awk -v a="$t_duo" -v b="$t_cmpl" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')" \
    "$n_duo" "$n_cmp")")
}

measure "equal 1 GiB" equal1 equal2 yes
measure "sparse 200 MiB, 200 diffs" sparse1 sparse2 no
measure "dense 20 MiB, every byte" dense1 dense2 no
# The same through a pipe: the program's own cost without the file system's.
size=$(stat -c %s dense1)
out=pipe t_duo=$(best_time "$duoscan" dense1 dense2 "/E:$size")
out=pipe t_cmpl=$(best_time cmp -l dense1 dense2)
rows+=("$(printf '%-30s %10s %10s %10s %8s %10s %10s' "dense 20 MiB, | cat" "$t_duo" \
  "$t_cmpl" "-" "$(awk -v a="$t_duo" -v b="$t_cmpl" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')" \
  "-" "-")")
out=out.duoscan t_far=$(best_time "$duoscan" far1 far2 "/S:$far_start" "/E:$far_end")
n_far=$(grep -c '^OFFSET' out.duoscan || true)
rm -f out.duoscan
rows+=("$(printf '%-30s %10s %10s %10s %8s %10s %10s' "4.5 GiB holes, 256 MiB range" \
  "$t_far" "-" "-" "-" "$n_far" "-")")

echo
printf '%-30s %10s %10s %10s %8s %10s %10s\n' "case (best of $runs, s)" duoscan "cmp -l" cmp \
  "cmp-l/ds" "ds lines" "cmp lines"
printf '%s\n' "${rows[@]}"
