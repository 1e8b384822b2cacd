#!/bin/sh
# The end of a session as a desktop ends it: xsm starts tavlen as its session's client, then a user shuts the
# session down from xsm's window (Shutdown, With Checkpoint), with the save type Both and the interact style Any, so
# tavlen is asked whether the session may end and may ask its user.
# Arguments: the tavlen program, a directory for the results (tavlen-status, xsm-status, xsm.log).
set -u
tavlen=$1
results=$2
. "$(dirname "$0")/xsm-common.sh"

start_session || exit 1
logout logout || exit 1
wait_for 120 tavlen_ended
wait_for 60 xsm_ended
wait "$xsm"
echo $? > "$results/xsm-status"
