#!/usr/bin/env bash
# Makes the sample database: make-sample.sh QUORVANE_CLI OUT.mdb
# A Customers table with duplicates in it: the worked example (Ann/ann, a Null and an empty
# City), then a few hundred more rows drawn from small fixed lists, so that many repeat.
set -euo pipefail
cli=$1
out=$2
tmp="$out.tmp.mdb"
rm -f "$tmp" "$tmp-journal"
mkdir -p "$(dirname "$out")"
"$cli" create "$tmp" > /dev/null
statements=("CREATE TABLE Customers (ID COUNTER, Name TEXT(50), City TEXT(50))")
add() { statements+=("INSERT INTO Customers (Name, City) VALUES ($1, $2)"); }
add "'Ann'" "'Oslo'"
add "'Bob'" "'Rome'"
add "'ann'" "'Oslo'"
add "'Ann'" "'Oslo'"
add "'Bob'" "NULL"
add "'Bob'" "''"
names=(Ann Bob Carla Dmitri Eve Farid Grete Hiro Ines Jonas Kalinda Luis)
cities=(Oslo Rome Lisbon Tallinn Kyoto Lima "" NULL)
for i in $(seq 0 293); do
  n=${names[$(( (i * 7 + i / 5) % ${#names[@]} ))]}
  c=${cities[$(( (i * 3 + i / 7) % ${#cities[@]} ))]}
  if [ "$c" = NULL ]; then add "'$n'" "NULL"; else add "'$n'" "'$c'"; fi
done
"$cli" sql "$tmp" "${statements[@]}" "SELECT * FROM Customers" > /dev/null
mv -f "$tmp" "$out"
