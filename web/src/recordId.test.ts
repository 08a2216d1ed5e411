import { newRecordId } from './recordId';

describe('newRecordId', () => {
  it('is the creation time in milliseconds as decimal text', () => {
    vi.spyOn(Date, 'now').mockReturnValue(4_102_444_800_000);
    expect(newRecordId()).toBe('4102444800000');
    vi.restoreAllMocks();
  });

  it('gives records made in the same millisecond, or after the clock stepped back, the next free number', () => {
    const t = 4_102_444_900_000;
    expect([t, t, t, t - 5, t + 10, t + 10].map((now) => newRecordId(now))).toEqual([
      String(t),
      String(t + 1),
      String(t + 2),
      String(t + 3),
      String(t + 10),
      String(t + 11),
    ]);
  });
});
