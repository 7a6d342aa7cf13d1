# Sourced by the Slurm test: a one-node Slurm cluster of the test's own. munged, slurmctld
# and slurmd run in the foreground as children of the test, listen on loopback only and
# keep their key, configuration, state, spool, logs and sockets in one folder; they are
# stopped by their process ids when the test ends, whatever happens. Clients find the
# cluster through SLURM_CONF, exported by start_slurm.

munged_pid=
slurmctld_pid=
slurmd_pid=
slurm_dir=

# The last lines of every daemon log, for a failure's report.
show_slurm_logs() {
    local log
    for log in "$slurm_dir"/log/*; do
        [ -s "$log" ] || continue
        echo "--- $log"
        tail -n 25 "$log"
    done >&2
}

slurm_fail() {
    show_slurm_logs
    fail "$@"
}

stop_slurm() {
    # Jobs outlive slurmd, so they are cancelled first, while the controller still answers.
    if [ -n "$slurmctld_pid" ] && kill -0 "$slurmctld_pid" 2> /dev/null; then
        scancel --quiet --user "$(id -un)" 2> /dev/null || true
        for _ in $(seq 50); do
            [ -z "$(squeue --noheader 2> /dev/null)" ] && break
            sleep 0.2
        done
    fi
    local pid
    for pid in "$slurmd_pid" "$slurmctld_pid" "$munged_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    slurmd_pid= slurmctld_pid= munged_pid=
}

# A TCP port on loopback that nothing listens on now. Ports are drawn at random, so that
# tests running at the same time on one machine are unlikely to pick the same one.
free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
            echo "$port"
            return 0
        fi
    done
    fail "no free TCP port on loopback"
}

# Waits until COMMAND succeeds, for at most SECONDS; fails naming WHAT when the daemon with
# process id PID ends first or the time runs out.
await() {  # await SECONDS PID WHAT COMMAND...
    local seconds=$1 pid=$2 what=$3
    shift 3
    for _ in $(seq $((seconds * 10))); do
        "$@" > /dev/null 2>&1 && return 0
        kill -0 "$pid" 2> /dev/null || slurm_fail "$what ended at start-up"
        sleep 0.1
    done
    slurm_fail "$what did not start within $seconds seconds"
}

node_idle() { [ "$(sinfo --noheader --format=%T 2> /dev/null)" = idle ]; }

start_slurm() {  # start_slurm DIR
    slurm_dir=$1
    local d=$slurm_dir
    # munged refuses a key that others may read and a socket folder others may not enter.
    mkdir -p "$d/munge" "$d/socket" "$d/state" "$d/spool" "$d/log" "$d/run"
    chmod 755 "$d" "$d/socket"
    chmod 700 "$d/munge"
    head -c 1024 /dev/urandom > "$d/munge/munge.key"
    chmod 400 "$d/munge/munge.key"
    local socket=$d/socket/munge.socket
    munged --foreground --socket="$socket" --key-file="$d/munge/munge.key" \
        --log-file="$d/log/munged.log" --pid-file="$d/run/munged.pid" \
        --seed-file="$d/munge/munged.seed" > "$d/log/munged.out" 2>&1 &
    munged_pid=$!
    await 10 "$munged_pid" munged munge --socket="$socket" --no-input

    # Everything runs as the user of the test (root: slurmd starts the jobs). Both daemons
    # bind the loopback address that "localhost" resolves to, not every address.
    # MinJobAge keeps finished jobs for 5 s: short enough that sbatch --wait polls every
    # 2 s instead of backing off to 8 and 32, long enough that it still sees them.
    cat > "$d/slurm.conf" <<EOF
ClusterName=kelvanetest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/run/slurmctld.pid
SlurmdPidFile=$d/run/slurmd.pid
SlurmctldLogFile=$d/log/slurmctld.log
SlurmdLogFile=$d/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MinJobAge=5
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=all Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$d/slurm.conf
    slurmctld -D -i > "$d/log/slurmctld.out" 2>&1 &
    slurmctld_pid=$!
    await 20 "$slurmctld_pid" slurmctld scontrol ping
    slurmd -D -N localhost > "$d/log/slurmd.out" 2>&1 &
    slurmd_pid=$!
    await 30 "$slurmd_pid" slurmd node_idle
}
