# A private apt state made from this machine's own package sources: what is
# fetched through it leaves the machine's apt and dpkg as they are.
# Source this file, then:
#   private_apt_init DIR TYPE [OPTION...]   TYPE: deb or deb-src; OPTIONs go to apt-get
#   "${private_apt[@]}" ARGUMENTS...        apt-get on that state

# The machine's sources, their entries made of TYPE.
machine_sources() {
  local type=$1
  shopt -s nullglob
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $list ]] && sed -n -E "s/^[[:space:]]*deb[[:space:]]+/$type /p" "$list"
  done
  for stanzas in /etc/apt/sources.list.d/*.sources; do
    sed -E "s/^Types:.*/Types: $type/" "$stanzas"
    echo
  done
}

private_apt_init() {
  local dir=$1 type=$2; shift 2
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/parts"
  : >"$dir/status"  # nothing installed
  machine_sources "$type" | grep -v -E "^$type " >"$dir/parts/machine.sources" || true
  machine_sources "$type" | grep -E "^$type " >"$dir/parts/machine.list" || true
  private_apt=(apt-get -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$dir/parts"
               -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
               -o "Dir::State::status=$dir/status" -o "Debug::NoLocking=1"
               -o "APT::Sandbox::User=root" "$@")
}
