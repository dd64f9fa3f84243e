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
