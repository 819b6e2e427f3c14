#include "shell/app/path_pipe_server.h"

PathPipeServer::PathPipeServer() : PathPipeServer(Options{}) {}

PathPipeServer::PathPipeServer(Options options) : options_(std::move(options)) {}

PathPipeServer::~PathPipeServer() { Stop(); }

bool PathPipeServer::Start(PathHandler handler) {
  handler_ = std::move(handler);
  return false;
}

void PathPipeServer::Stop() {}

void PathPipeServer::Serve() {}

void PathPipeServer::ServeClient(int) {}
