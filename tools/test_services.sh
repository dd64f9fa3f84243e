# Sourced by the scripts that run the tests of the normal build: what they
# need around them, the meshes of other programs (tools/x_corpus.sh), the
# HEIC files of others (tools/heif_corpus.sh), a
# private virtual display and a private sound server whose null sink the
# sound tests record. start_test_services sets them up (and stops them when
# the calling script ends); stop_test_services stops them earlier.
root_of_test_services=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root_of_test_services/tools/virtual_display.sh"
source "$root_of_test_services/tools/sound_server.sh"

start_test_services() {
  bash "$root_of_test_services/tools/x_corpus.sh" "$root_of_test_services/build-x-corpus" >/dev/null
  bash "$root_of_test_services/tools/heif_corpus.sh" "$root_of_test_services/build-heif-corpus" >/dev/null
  trap 'stop_test_services' EXIT
  start_virtual_display 1024x768x24
  start_sound_server
}

stop_test_services() {
  stop_virtual_display
  stop_sound_server
}
