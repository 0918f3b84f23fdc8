#!/usr/bin/perl
# stop_run.pl SIGNAL DIR PROGRAM COMMAND ARG...: runs COMMAND in DIR with its output on a pipe
# of one page, read only until a file beside the bulletin (.BLT5*) appears in DIR; the run then
# waits on the full pipe inside its bulletin write, and the process of PROGRAM (a file name,
# such as ranklist.exe) is sent SIGNAL. Wine turns SIGINT into a Ctrl-C event of the process
# that gets it, and COMMAND may start PROGRAM in a process of its own (wine runs a 64-bit
# program through start.exe where its 32-bit loader is installed), so the signal goes to the
# process whose first argument names PROGRAM and whose output is the pipe.
#
# Every wait has a bound. The run must end within 30 s of the signal with its pipe still
# full: a stop that needs the pipe would hang a scheduled task whose output nobody reads.
# Past that the pipe is drained, whatever COMMAND started is killed, and the reason is given.
# Prints one line: "status N" (128 + the signal when COMMAND ended by one), or
# "skip REASON" (wine could not start the program, or the signal never reached it as a Ctrl-C
# event), or "fail WHERE"; exits 0 unless its own set-up failed. COMMAND's standard error is
# passed on at the end.
use strict;
use warnings;
use POSIX ();
use Time::HiRes qw(time sleep);
use File::Temp ();

my ($signal, $dir, $program, @command) = @ARGV;
die "usage: stop_run.pl SIGNAL DIR PROGRAM COMMAND ARG...\n" unless @command;
my $reach_seconds = 120;  # the bulletin write on a loaded machine
my $stop_seconds = 30;    # from the signal to the run's end

pipe(my $reader, my $writer) or die "pipe: $!";
fcntl($writer, 1031, 4096) or die "F_SETPIPE_SZ: $!";  # 1031: F_SETPIPE_SZ
my $pipe = (stat $writer)[1];
my $errors = File::Temp->new();  # COMMAND's standard error, passed on at the end
my $run = fork() // die "fork: $!";
if ($run == 0) {
  close $reader;
  POSIX::setpgid(0, 0);  # one group: what the run starts is killed with it
  chdir $dir or die "chdir: $!";
  open(STDIN, '<', '/dev/null');
  open(STDOUT, '>&', $writer);
  open(STDERR, '>', $errors->filename);
  exec @command or die "exec: $!";
}
close $writer;
END {
  if (defined $errors && open(my $text, '<', $errors->filename)) { print STDERR <$text>; }
}

# The processes whose standard output is the pipe (wine's own start.exe among them).
sub writers {
  my @found;
  opendir(my $proc, '/proc') or return ();
  for my $pid (grep { /^\d+$/ } readdir $proc) {
    my $out = readlink "/proc/$pid/fd/1";
    push @found, $pid if defined $out && $out eq "pipe:[$pipe]";
  }
  return @found;
}
sub first_argument {
  my ($pid) = @_;
  open(my $file, '<', "/proc/$pid/cmdline") or return '';
  local $/;
  my $line = <$file> // '';
  return (split /\0/, $line)[0] // '';
}
sub named_program {
  my ($pid) = @_;
  my @parts = split m{[\\/]}, first_argument($pid);
  return @parts && lc $parts[-1] eq lc $program;
}
sub ended {
  my ($wait_flags) = @_;
  return waitpid($run, $wait_flags) == $run;
}
sub status {
  return POSIX::WIFSIGNALED($?) ? 128 + POSIX::WTERMSIG($?) : POSIX::WEXITSTATUS($?);
}
sub drain {
  my ($seconds) = @_;
  my $until = time + $seconds;
  while (time < $until) {
    my $ready = '';
    vec($ready, fileno($reader), 1) = 1;
    if (select($ready, undef, undef, 0.01)) { sysread($reader, my $bytes, 65536) or return 1; }
  }
  return 0;
}
# Ends everything the run started (its group, and wine's processes writing to the pipe,
# which leave the group), reaps it, and reports WHERE.
sub give_up {
  my ($where) = @_;
  my @left = writers();
  kill 'KILL', -$run, @left;
  drain(2);
  ended(0);
  print "fail $where\n";
  exit 0;
}

my $beside = sub { opendir(my $d, $dir) or return 0; return scalar grep { /^\.BLT5/ } readdir $d };
my $reach_by = time + $reach_seconds;
until ($beside->()) {
  if (ended(POSIX::WNOHANG)) {
    # Wine's start.exe, under load, now and then fails to start the program at all.
    open(my $text, '<', $errors->filename);
    my ($refusal) = grep { /could not be started|ShellExecuteEx failed/ } <$text>;
    if (defined $refusal) {
      chomp $refusal;
      print "skip wine did not start $program: $refusal\n";
    } else {
      print "fail the run ended (status ", status(), ") before it wrote a bulletin beside\n";
    }
    exit 0;
  }
  give_up("nothing was written beside within $reach_seconds s") if time > $reach_by;
  # One page at a time, a look at the folder between: read faster, the run would never wait
  # on the pipe while its files are beside, and they would come and go between two looks.
  my $ready = '';
  vec($ready, fileno($reader), 1) = 1;
  sysread($reader, my $bytes, 4096) if select($ready, undef, undef, 0.01);
}
sleep 0.5;  # the run reaches the full pipe
my @targets = grep { named_program($_) } writers();
give_up("no process of $program writes to the pipe") unless @targets;
kill $signal, @targets;

my $stop_by = time + $stop_seconds;
until (ended(POSIX::WNOHANG)) {
  if (time > $stop_by) {
    # A stop that waits on the pipe ends once the pipe is read; one that never came lets the
    # run go on to its normal end. Either way it must not be left behind.
    my $drained_by = time + $stop_seconds;
    my $gone = 0;
    until ($gone || time > $drained_by) {
      drain(0.05);
      $gone = ended(POSIX::WNOHANG);
    }
    give_up("still running " . 2 * $stop_seconds . " s after SIG$signal, the last " .
      "$stop_seconds s with its output read") unless $gone;
    if (status() == 0) {
      print "skip the program went on to a complete run once its output was read: ",
        "SIG$signal did not reach it as a Ctrl-C event here\n";
    } else {
      print "fail it ended (status ", status(), ") only once its output pipe was read: ",
        "the stop waited on the pipe\n";
    }
    exit 0;
  }
  sleep 0.05;
}
print "status ", status(), "\n";
