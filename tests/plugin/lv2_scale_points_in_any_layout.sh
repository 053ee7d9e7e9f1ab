#!/bin/sh
# The bundle step that puts LV2 scale points at their plain values reads any Turtle layout, changes
# only the values, changes nothing more when run again, and refuses points it cannot place.
# Arguments: the Python interpreter, the script, the fixture folder.
set -eu
python=$1 script=$2 fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$fixtures/any-layout.ttl" "$work/dsp.ttl"
for run in first second; do
    "$python" "$script" "$work"
    if ! diff -u "$fixtures/any-layout.expected.ttl" "$work/dsp.ttl"; then
        echo "the $run run did not give the expected file"
        exit 1
    fi
done

mkdir "$work/bad"
cat >"$work/bad/dsp.ttl" <<'TTL'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
<urn:p> lv2:minimum 0 ; lv2:maximum 1 ;
    lv2:scalePoint [ rdfs:label "a" ; rdf:value 0 ] , [ rdfs:label "b" ; rdf:value 0.5 ] , [ rdfs:label "c" ; rdf:value 1 ] .
TTL
cp "$work/bad/dsp.ttl" "$work/bad.before"
if "$python" "$script" "$work/bad"; then
    echo "three points over the range 0 to 1 were accepted"
    exit 1
fi
cmp "$work/bad.before" "$work/bad/dsp.ttl"
echo "scale points placed in every layout"
