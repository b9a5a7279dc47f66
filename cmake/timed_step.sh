#!/bin/sh
# Runs one long build step that prints nothing while it works (the browser program's link,
# which optimises the whole program at once), saying what it is doing when it starts and how
# long it took when it ends:  timed_step.sh WHAT COMMAND [ARGUMENTS...]
what=$1
shift
echo "$what: started at $(date +%H:%M:%S); nothing shows until it is done"
start=$(date +%s)
status=0
"$@" || status=$?
echo "$what: $([ $status -eq 0 ] && echo done || echo FAILED) in $(($(date +%s) - start)) s"
exit $status
