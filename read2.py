import lldb, sys
dbg = lldb.SBDebugger.Create()
dbg.SetAsync(False)
target = dbg.CreateTarget(sys.argv[2] if len(sys.argv) > 2 else "")
process = target.LoadCore(sys.argv[1])
print("valid", process.IsValid(), "threads", process.GetNumThreads(), flush=True)
