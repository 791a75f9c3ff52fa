// Timers and the thread's run loop. The run loop turns only when the window world turns it
// (CocoaWorld.h): nothing here waits or sleeps.
#include <string>
#include <utility>
#include <vector>

#include "CocoaInternal.h"
#include "Foundation/Foundation.h"

NSString* const NSDefaultRunLoopMode = @"kCFRunLoopDefaultMode";
NSString* const NSRunLoopCommonModes = @"kCFRunLoopCommonModes";

namespace {

struct ScheduledTimer {
  NSTimer* fTimer;  // retained
  std::string fMode;
};

std::vector<ScheduledTimer>& Timers(void* timers) { return *static_cast<std::vector<ScheduledTimer>*>(timers); }

thread_local NSRunLoop* tRunLoop = nil;

}  // namespace

namespace MacWorldInternal {
void FireCommonModeTimers() { [[NSRunLoop currentRunLoop] fireTimersOnceInCommonModesOnly:YES]; }
}  // namespace MacWorldInternal

@implementation NSTimer

+ (NSTimer*)timerWithTimeInterval:(NSTimeInterval)interval
                           target:(id)target
                         selector:(SEL)selector
                         userInfo:(id)userInfo
                          repeats:(BOOL)repeats {
  NSTimer* timer = [[[self alloc] init] autorelease];
  // As on the system: a non-positive interval counts as a tenth of a millisecond.
  timer->mInterval = interval > 0.0 ? interval : 0.0001;
  timer->mTarget = [target retain];
  timer->mSelector = selector;
  timer->mUserInfo = [userInfo retain];
  timer->mRepeats = repeats;
  timer->mValid = YES;
  return timer;
}

- (void)dealloc {
  [mTarget release];
  [mUserInfo release];
  [super dealloc];
}

- (void)fire {
  if (!mValid) return;
  // The timer lives through the call; its target only as long as the timer holds it: an
  // invalidation during the call may free the target while it runs, as on the system.
  [self retain];
  [mTarget performSelector:mSelector withObject:self];
  if (!mRepeats) [self invalidate];
  [self release];
}

- (void)invalidate {
  if (!mValid) return;
  mValid = NO;
  id target = mTarget;
  id userInfo = mUserInfo;
  mTarget = nil;
  mUserInfo = nil;
  [self retain];
  [[NSRunLoop currentRunLoop] removeTimer:self];
  [target release];
  [userInfo release];
  [self release];
}

- (BOOL)isValid {
  return mValid;
}

- (NSTimeInterval)timeInterval {
  return mRepeats ? mInterval : 0.0;
}

- (id)userInfo {
  return mUserInfo;
}

- (id)target {
  return mTarget;
}

- (BOOL)repeats {
  return mRepeats;
}

- (NSTimeInterval)interval {
  return mInterval;
}

@end

@implementation NSRunLoop

+ (NSRunLoop*)currentRunLoop {
  // One a thread, kept to the end of the process as on the system.
  if (!tRunLoop) tRunLoop = [[NSRunLoop alloc] init];
  return tRunLoop;
}

+ (NSRunLoop*)mainRunLoop {
  return [self currentRunLoop];
}

- (id)init {
  self = [super init];
  mTimers = new std::vector<ScheduledTimer>();
  return self;
}

- (void)dealloc {
  [self invalidateAllTimers];
  delete static_cast<std::vector<ScheduledTimer>*>(mTimers);
  [super dealloc];
}

- (void)addTimer:(NSTimer*)timer forMode:(NSString*)mode {
  if (![timer isValid]) return;
  std::vector<ScheduledTimer>& timers = Timers(mTimers);
  for (const ScheduledTimer& t : timers) {
    if (t.fTimer == timer) return;
  }
  const char* name = [mode UTF8String];
  timers.push_back({[timer retain], name ? name : ""});
}

- (void)removeTimer:(NSTimer*)timer {
  std::vector<ScheduledTimer>& timers = Timers(mTimers);
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->fTimer != timer) continue;
    timers.erase(it);
    [timer release];
    return;
  }
}

- (void)copyTimersInto:(std::vector<std::pair<NSTimer*, std::string>>*)timers {
  for (const ScheduledTimer& t : Timers(mTimers)) timers->push_back({t.fTimer, t.fMode});
}

- (int)fireTimersOnce {
  return [self fireTimersOnceInCommonModesOnly:NO];
}

- (int)fireTimersOnceInCommonModesOnly:(BOOL)commonOnly {
  // Those scheduled when the round starts, each kept alive through its call; one invalidated
  // by an earlier call fires no more.
  const std::string common = [NSRunLoopCommonModes UTF8String];
  NSMutableArray* round = [[NSMutableArray alloc] init];
  for (const ScheduledTimer& t : Timers(mTimers)) {
    if (!commonOnly || t.fMode == common) [round addObject:t.fTimer];
  }
  int fired = 0;
  for (NSUInteger i = 0; i < [round count]; ++i) {
    NSTimer* timer = [round objectAtIndex:i];
    if (![timer isValid]) continue;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [timer fire];
    [pool release];
    ++fired;
  }
  [round release];
  return fired;
}

- (void)invalidateAllTimers {
  std::vector<ScheduledTimer>& timers = Timers(mTimers);
  while (!timers.empty()) {
    NSTimer* timer = [timers.front().fTimer retain];
    [self removeTimer:timer];
    [timer invalidate];
    [timer release];
  }
}

@end
