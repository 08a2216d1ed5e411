// Host failures that tests provoke on purpose. The pages attach no rejection
// handler to host calls, so these reach the runner as unhandled rejections,
// which the test configuration lets pass by this text.
export const EXPECTED_FAILURE = 'expected host failure';
