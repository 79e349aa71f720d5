# The Slurm example on a real one-node cluster: munge, slurmctld and
# slurmd started as root on loopback ports, their state in a folder of
# the test's own; the example array counts forty pictures in four tasks,
# its join job joins them, and the joined files are one run's over the
# whole list byte for byte. Every daemon started is stopped. Where the
# cluster cannot start, the test fails and says why.
. "$(dirname "$0")/common.sh"

require_tools munged slurmctld slurmd sbatch squeue sinfo convert
examples_slurm="$(cd "$(dirname "$0")/../.." && pwd)/examples/slurm"

cluster="$SCRATCH/cluster"
mkdir -p "$cluster/state" "$cluster/spool" "$cluster/munge"
daemons=()
stop_daemons() {
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
}
trap 'stop_daemons; rm -rf "$SCRATCH"' EXIT

started() {  # PIDFILE: the daemon's, once it has written it
  for _ in $(seq 100); do
    [ -s "$1" ] && { daemons+=("$(cat "$1")"); return 0; }
    sleep 0.1
  done
  return 1
}

head -c 1024 /dev/urandom >"$cluster/munge/munge.key"
chmod 400 "$cluster/munge/munge.key"
munged --force --key-file="$cluster/munge/munge.key" \
  --socket="$cluster/munge/munge.socket" \
  --pid-file="$cluster/munge/munged.pid" --seed-file="$cluster/munge/seed" \
  --log-file="$cluster/munge/munged.log" ||
  { fail "munged does not start: $(tail -n 3 "$cluster/munge/munged.log")"; finish; }
started "$cluster/munge/munged.pid" || { fail "munged wrote no pid"; finish; }

host=$(hostname -s)
port=$((20000 + RANDOM % 20000))
cat >"$cluster/slurm.conf" <<CONF
ClusterName=objcount
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$cluster/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=objcount Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$cluster/slurm.conf"
slurmctld -f "$SLURM_CONF" && started "$cluster/slurmctld.pid" ||
  { fail "slurmctld does not start: $(tail -n 3 "$cluster/slurmctld.log")"; finish; }
slurmd -f "$SLURM_CONF" && started "$cluster/slurmd.pid" ||
  { fail "slurmd does not start: $(tail -n 3 "$cluster/slurmd.log")"; finish; }
for _ in $(seq 100); do
  sinfo -h -o %t 2>/dev/null | grep -qx idle && break
  sleep 0.2
done
sinfo -h -o %t | grep -qx idle ||
  { fail "the node is not idle: $(sinfo 2>&1) $(tail -n 3 "$cluster/slurmctld.log")"; finish; }

work="$SCRATCH/work"
make_tiles "$work/photos" 40
cd "$work"
ls photos/*.png >list.txt
options=(--red auto --results png --table table.csv --summary summary.csv)
env -u DISPLAY "$OBJCOUNT" "${options[@]}" --results-by-name --output whole \
  $(cat list.txt) >/dev/null 2>&1 </dev/null
expect_eq "one run: status" 0 "$?"

export OBJCOUNT
join_job=$(env -u DISPLAY bash "$examples_slurm/submit.sh" list.txt 4 "${options[@]}")
expect_eq "submitted" 0 "$?"
for _ in $(seq 600); do
  [ -z "$(squeue -h 2>/dev/null)" ] && break
  sleep 0.2
done
[ -z "$(squeue -h)" ] || fail "the jobs did not end: $(squeue)"
expect_eq "the join job ended" "COMPLETED" \
  "$(scontrol show job "$join_job" 2>/dev/null | sed -n 's/.*JobState=\([A-Z]*\).*/\1/p')"
expect_eq "four parts" 4 "$(ls -d out/part.* | wc -l)"
for file in "result(number of samples).txt" "result(gravity).txt" table.csv \
  summary.csv; do
  cmp -s "whole/$file" "joined/$file" || fail "joined $file is not the one run's"
done
for result in whole/*.result.png; do
  cmp -s "$result" out/part.*/"$(basename "$result")" ||
    fail "$(basename "$result") is not the one run's"
done
finish
