#!/bin/sh
# Runs one compile through ccache (its path comes first). Precompiled headers themselves are always
# made afresh: ccache takes paths under its base folder as equal, so a cached one could come from
# another checkout and name that checkout's headers, which then count as other files than ours.
ccache=$1
shift
case " $* " in
  *".gch "*) exec "$@" ;;
esac
CCACHE_SLOPPINESS=pch_defines,time_macros exec "$ccache" "$@"
