# Sourced by the scripts that take code or test files from Debian's source
# packages: apt with a private list of Debian's deb-src archive, checked
# against Debian's signed index, in a folder of its own; the system's apt
# settings are not touched.
#
# debian_source_setup WORK: prepares the private apt in WORK and reads the index.
# debian_source [apt-get source options...] NAME: fetches the source package
# NAME into the current folder.
debian_source_setup() {
  debian_source_work=$1
  mkdir -p "$debian_source_work/apt/lists/partial" "$debian_source_work/apt/cache/archives/partial" \
    "$debian_source_work/apt/parts"
  cat >"$debian_source_work/apt/parts/debian-src.sources" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  debian_source_options=(-q -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$debian_source_work/apt/parts" -o "Dir::State::Lists=$debian_source_work/apt/lists"
    -o "Dir::Cache=$debian_source_work/apt/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  apt-get "${debian_source_options[@]}" update >/dev/null
}

debian_source() {
  apt-get "${debian_source_options[@]}" source "$@" >/dev/null 2>&1
}

# debian_source_gather NAME MEMBERS NAME-PATTERN CORPUS: fetches the upstream
# source of package NAME, copies its files that lie under MEMBERS (a tar
# wildcard) and match NAME-PATTERN (find -iname) into CORPUS, and marks
# CORPUS gathered. Does nothing when it is.
debian_source_gather() {
  local name=$1 members=$2 pattern=$3 corpus=$4
  [ -f "$corpus/gathered" ] && return 0
  local work archive
  work=$(mktemp -d)
  debian_source_setup "$work"
  (cd "$work" && debian_source --download-only "$name")
  archive=$(find "$work" -maxdepth 1 -name "${name}_*.orig.tar.*" | head -n 1)
  [ -n "$archive" ] || { echo "$name's source package could not be fetched" >&2; rm -rf "$work"; return 1; }
  mkdir -p "$corpus"
  tar -xf "$archive" -C "$work" --wildcards "$members"
  find "$work" -path "$members" -type f -iname "$pattern" -exec cp {} "$corpus/" \;
  basename "$archive" >"$corpus/gathered"
  rm -rf "$work"
  echo "$(find "$corpus" -iname "$pattern" | wc -l) files in $corpus"
}
